#!/usr/bin/env bash
# Static checks of core/ and shell/: clang-tidy with the checks in .clang-tidy,
# then cppcheck. Exits non-zero on any finding. Installs nothing: clang-tidy,
# cppcheck and the MinGW-w64 i686 compiler must already be there.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "lint: $*" >&2; exit 2; }

clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$clang_tidy" ] || fail "clang-tidy not found"
command -v cppcheck >/dev/null || fail "cppcheck not found"
mingw_cxx=i686-w64-mingw32-g++-posix
command -v "$mingw_cxx" >/dev/null || fail "$mingw_cxx not found"

# The MinGW C++ library and Windows headers, as the cross compiler finds them.
# Its own builtin headers are left out: clang brings its own.
mingw_includes=()
while read -r dir; do
  dir=$(realpath -m "$dir")
  case "$dir" in
    */include/c++*|*/i686-w64-mingw32/include) mingw_includes+=(-isystem "$dir") ;;
  esac
done < <("$mingw_cxx" -v -E -x c++ /dev/null 2>&1 >/dev/null |
         sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./p' | sed -n 's/^ //p')
[ ${#mingw_includes[@]} -ge 4 ] || fail "could not find the MinGW headers through $mingw_cxx"

# The same warnings as the build: clang reports its own on top of the checks.
warnings=(-Wall -Wextra)
core_args=(-std=c++17 "${warnings[@]}" -Icore)
# -nostdlibinc keeps the host's /usr/include out of the Windows build.
shell_args=(--target=i686-w64-mingw32 -std=c++17 "${warnings[@]}" -nostdlibinc "${mingw_includes[@]}"
            -Icore -Ires -Ishell)

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# One clang-tidy per file, all at once; each writes its own log.
pids=()
names=()
for file in core/*.cpp; do
  "$clang_tidy" --quiet --config-file=.clang-tidy "$file" -- "${core_args[@]}" >"$log/${#pids[@]}" 2>&1 &
  pids+=($!)
  names+=("$file")
done
for file in shell/*.cpp; do
  "$clang_tidy" --quiet --config-file=.clang-tidy "$file" -- "${shell_args[@]}" >"$log/${#pids[@]}" 2>&1 &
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

# cppcheck: core as portable code, shell as 32-bit ANSI Windows code. -q
# prints findings only, so any output at all (a missing header of ours too)
# is a failure.
cppcheck_args=(-q "--enable=warning,performance,portability,information" --error-exitcode=1 --inline-suppr
               --std=c++17 --suppress=missingIncludeSystem -Icore -Ires)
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
run_cppcheck core/ core/
run_cppcheck shell/ --platform=win32A --library=windows -D_WIN32 -D__MINGW32__ -Ishell shell/

[ $status -eq 0 ] && echo "lint: clean" || echo "lint: findings above" >&2
exit $status
