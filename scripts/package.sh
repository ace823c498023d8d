#!/usr/bin/env bash
# Makes the portable ZIP and the installer in build/cross/:
# Zelvoria-<version>-win32.zip and Zelvoria-<version>-win32.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh cross zelvoria updater
(cd build/cross && cpack -G "ZIP;NSIS")
ls -l build/cross/Zelvoria-*-win32.*
