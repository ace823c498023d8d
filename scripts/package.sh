#!/usr/bin/env bash
# Makes the portable ZIP and the installer in build/cross/:
# Zelvoria-<version>-win32.zip (one folder, Zelvoria-<version>/) and
# Zelvoria-<version>-win32.exe, with their SHA256SUMS. Time stamps come from
# the last commit, so the same commit gives the same ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
bash scripts/build.sh cross zelvoria ZelvoriaSite updater zelvoria-lot
(cd build/cross && cpack -G "ZIP;NSIS" && sha256sum Zelvoria-*-win32.zip Zelvoria-*-win32.exe >SHA256SUMS)
ls -l build/cross/Zelvoria-*-win32.* build/cross/SHA256SUMS
