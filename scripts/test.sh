#!/usr/bin/env bash
# Builds everything and runs every test: static checks, the core natively (gcc,
# and clang with AddressSanitizer and UndefinedBehaviorSanitizer), a bounded
# fuzzing run, then the Windows build under Wine: the core tests, and the GUI
# tests that drive the real program and the unpacked portable ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

echo "== static checks"
bash scripts/lint.sh

echo "== native build (gcc)"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure

echo "== native build (clang, sanitizers)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZELVORIA_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure

echo "== fuzzing, one minute"
bash scripts/fuzz.sh 60

echo "== Windows build, tests under Wine"
cmake -S . -B build/cross -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/cross -j "$jobs"
rm -f build/cross/bin/*.bmp
# The portable ZIP, unpacked into an empty folder for the package tests, and the installer.
(cd build/cross && cpack -G "ZIP;NSIS" >/dev/null)
package_dir=$(mktemp -d /tmp/zelvoria-package.XXXXXX)
trap 'rm -rf "$package_dir"' EXIT
(cd "$package_dir" && cmake -E tar xf "$OLDPWD"/build/cross/Zelvoria-*-win32.zip)
export ZELVORIA_PACKAGE_DIR="Z:${package_dir//\//\\}"
scripts/with-wine.sh bash -c 'bash scripts/check-installer.sh build/cross/Zelvoria-*-win32.exe &&
                             ctest --test-dir build/cross --output-on-failure' 

# Screenshots the GUI tests took, as PNG files to look at, in artifacts/.
mkdir -p artifacts
for picture in build/cross/bin/*.bmp; do
  [ -e "$picture" ] || continue
  /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
    "$picture" "artifacts/$(basename "${picture%.bmp}").png"
done
