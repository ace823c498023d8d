#!/usr/bin/env bash
# Static checks of core/, batch/, site/, lot/, shell/ and site_window/:
# clang-tidy with the checks in .clang-tidy, then cppcheck. Each file is
# checked with the flags it is built with, read from compile_commands.json:
# the native build's for core/, the Windows build's for shell/ and
# site_window/ (both presets are configured here, nothing is built).
# Exits non-zero on any finding. Installs nothing: cmake, clang-tidy, cppcheck
# and the MinGW-w64 i686 compiler must already be there.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "lint: $*" >&2; exit 2; }

clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$clang_tidy" ] || fail "clang-tidy not found"
command -v cppcheck >/dev/null || fail "cppcheck not found"
mingw_cxx=i686-w64-mingw32-g++-posix
command -v "$mingw_cxx" >/dev/null || fail "$mingw_cxx not found"

cmake --preset native >/dev/null
cmake --preset cross >/dev/null

# clang reads the MinGW compiler's command lines as its own once told the
# target and where that compiler finds the C++ library and Windows headers.
# Its builtin headers are left out (clang brings its own), and -nostdlibinc
# keeps the host's /usr/include out of the Windows build.
windows_args=(--extra-arg-before=--target=i686-w64-mingw32 --extra-arg=-nostdlibinc)
while read -r dir; do
  dir=$(realpath -m "$dir")
  case "$dir" in
    */include/c++*|*/i686-w64-mingw32/include) windows_args+=("--extra-arg=-isystem$dir") ;;
  esac
done < <("$mingw_cxx" -v -E -x c++ /dev/null 2>&1 >/dev/null |
         sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./p' | sed -n 's/^ //p')
[ ${#windows_args[@]} -ge 6 ] || fail "could not find the MinGW headers through $mingw_cxx"

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# One clang-tidy per file, all at once; each writes its own log.
pids=()
names=()
for file in core/*.cpp batch/*.cpp site/*.cpp lot/*.cpp shell/*.cpp site_window/*.cpp; do
  case "$file" in
    site/system_win32.cpp) build=(-p build/cross "${windows_args[@]}") ;;
    core/*|batch/*|site/*|lot/*) build=(-p build/native) ;;
    *) build=(-p build/cross "${windows_args[@]}") ;;
  esac
  "$clang_tidy" --quiet --config-file=.clang-tidy "${build[@]}" "$file" >"$log/${#pids[@]}" 2>&1 &
  pids+=($!)
  names+=("$file")
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "clang-tidy ${names[$i]}: clean"
  else
    echo "clang-tidy ${names[$i]}: FAILED"
    # Drop the count of warnings that were not ours; keep everything else.
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log/$i" || true
    status=1
  fi
done

# cppcheck: core as portable code, shell as 32-bit ANSI Windows code,
# site_window as 32-bit Unicode Windows code. -q
# prints findings only, so any output at all (a missing header of ours too)
# is a failure.
cppcheck_args=(-q "--enable=warning,performance,portability,information" --error-exitcode=1 --inline-suppr
               --std=c++17 --suppress=missingIncludeSystem)
run_cppcheck() {
  local what=$1
  shift
  local out
  if out=$(cppcheck "${cppcheck_args[@]}" "$@" 2>&1) && [ -z "$out" ]; then
    echo "cppcheck $what: clean"
  else
    echo "cppcheck $what: FAILED"
    echo "$out"
    status=1
  fi
}
run_cppcheck core/ --project=build/native/compile_commands.json "--file-filter=core/*"
run_cppcheck batch/ --project=build/native/compile_commands.json "--file-filter=batch/*"
run_cppcheck site/ --project=build/native/compile_commands.json "--file-filter=site/*"
run_cppcheck lot/ --project=build/native/compile_commands.json "--file-filter=lot/*"
run_cppcheck shell/ --project=build/cross/compile_commands.json "--file-filter=shell/*" \
  --platform=win32A --library=windows -D_WIN32 -D__MINGW32__
run_cppcheck site_window/ --project=build/cross/compile_commands.json "--file-filter=site_window/*" \
  --platform=win32W --library=windows -D_WIN32 -D__MINGW32__

[ $status -eq 0 ] && echo "lint: clean" || echo "lint: findings above" >&2
exit $status
