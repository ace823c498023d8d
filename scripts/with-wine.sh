#!/usr/bin/env bash
# Runs a command with a 32-bit Wine prefix and an X display ready, then
# stops what it started. Environment:
#   ZELVORIA_WINEPREFIX  keep the prefix there (default: a fresh one, removed after)
#   DISPLAY              an X display to use (default: a private Xvfb, stopped after)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}

fresh_prefix=""
if [ -n "${ZELVORIA_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$ZELVORIA_WINEPREFIX
else
  fresh_prefix=$(mktemp -d /tmp/zelvoria-wine.XXXXXX)
  export WINEPREFIX=$fresh_prefix
fi

xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$fresh_prefix" ] && rm -rf "$fresh_prefix"
  return 0
}
trap cleanup EXIT
trap "exit 130" INT TERM

if [ -z "${DISPLAY:-}" ]; then
  # The first display number with no X server behind it.
  n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 600); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "with-wine: Xvfb did not start on :$n within 30 s" >&2; exit 1; }
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
# Wine's own fonts (Marlett for the caption buttons, its "MS Sans Serif"):
# Debian's wine does not put them in a new prefix, where they are looked for.
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
wine regedit "$here/wine-prefix.reg" >/dev/null 2>&1

set +e
"$@"
status=$?
set -e
exit $status
