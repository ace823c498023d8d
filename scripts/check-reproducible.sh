#!/usr/bin/env bash
# Builds the committed sources twice, in two folders of different names, and
# checks that Zelvoria.exe, ZelvoriaSite.exe, mise-a-jour.exe, zelvoria-lot.exe
# and the portable ZIP come out byte for byte the same.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

work=$(mktemp -d /tmp/zelvoria-repro.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
for copy in a second-build-elsewhere; do
  git clone -q "$root" "$work/$copy"
  (cd "$work/$copy" && cmake --preset cross >/dev/null &&
   cmake --build --preset cross -j "$(nproc)" --target zelvoria ZelvoriaSite updater zelvoria-lot >/dev/null &&
   cd build/cross && cpack -G ZIP >/dev/null)
done

status=0
for file in bin/Zelvoria.exe bin/ZelvoriaSite.exe bin/mise-a-jour.exe bin/zelvoria-lot.exe "$(cd "$work/a/build/cross" && ls Zelvoria-*-win32.zip)"; do
  if cmp -s "$work/a/build/cross/$file" "$work/second-build-elsewhere/build/cross/$file"; then
    echo "reproducible: $file"
  else
    echo "NOT reproducible: $file" >&2
    status=1
  fi
done
exit $status
