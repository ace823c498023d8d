#!/usr/bin/env bash
# Makes the portable ZIP and the installer in build/cross/:
# Zelvoria-<version>-win32.zip and Zelvoria-<version>-win32.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/cross -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/cross -j "$(nproc)" --target zelvoria updater
(cd build/cross && cpack -G "ZIP;NSIS")
ls -l build/cross/Zelvoria-*-win32.*
