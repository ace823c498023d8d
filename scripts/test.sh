#!/usr/bin/env bash
# Builds everything and runs every test: static checks, the core natively (gcc,
# and clang with AddressSanitizer and UndefinedBehaviorSanitizer), a bounded
# fuzzing run, then the Windows build under Wine: the core tests, and the GUI
# tests that drive the real program and the unpacked portable ZIP. Each build
# is a preset of CMakePresets.json, in build/<preset>.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

echo "== static checks"
bash scripts/lint.sh

echo "== native build (gcc)"
bash scripts/build.sh native
ctest --preset native

echo "== native build (clang, sanitizers)"
bash scripts/build.sh sanitize
ctest --preset sanitize

echo "== fuzzing, 20 seconds per harness"
bash scripts/fuzz.sh 20

echo "== Windows build, tests under Wine"
bash scripts/build.sh cross
rm -f build/cross/bin/*.bmp
# The portable ZIP, unpacked into an empty folder for the package tests (which
# check that it holds the one Zelvoria-<version> folder), and the installer.
bash scripts/package.sh >/dev/null
package_dir=$(mktemp -d /tmp/zelvoria-package.XXXXXX)
trap 'rm -rf "$package_dir"' EXIT
(cd "$package_dir" && cmake -E tar xf "$OLDPWD"/build/cross/Zelvoria-*-win32.zip)
export ZELVORIA_PACKAGE_DIR="Z:${package_dir//\//\\}"
scripts/with-wine.sh bash -c 'bash scripts/check-installer.sh build/cross/Zelvoria-*-win32.exe &&
                             bash scripts/with-full-drive.sh ctest --preset cross'

echo "== reproducible build: two builds of the last commit in two folders"
bash scripts/check-reproducible.sh

echo "== measuring scripts, tiny runs (their exit status only)"
bash scripts/measure.sh quick >/dev/null
bash scripts/soak.sh 5 3 >/dev/null

# Screenshots the GUI tests took, as PNG files to look at, in artifacts/.
mkdir -p artifacts
for picture in build/cross/bin/*.bmp; do
  [ -e "$picture" ] || continue
  /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
    "$picture" "artifacts/$(basename "${picture%.bmp}").png"
done
