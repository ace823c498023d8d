#!/usr/bin/env bash
# Builds Zelvoria.exe and opens it (under Wine on Linux), on $DISPLAY when
# there is one, else on a private virtual display.
#   bash scripts/run.sh                  the main window
#   bash scripts/run.sh site [FOLDER]    Zelvoria Site, on FOLDER (a Linux path) when given
set -euo pipefail
cd "$(dirname "$0")/.."

program=zelvoria
exe=Zelvoria.exe
arguments=()
if [ "${1:-}" = site ]; then
  program=ZelvoriaSite
  exe=ZelvoriaSite.exe
  # Wine's Z: drive is the Linux root.
  [ -n "${2:-}" ] && arguments=("Z:$(realpath "$2" | tr / '\\')")
fi
bash scripts/build.sh cross "$program"

[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: the window runs on a virtual display (Xvfb) you cannot see; Ctrl+C ends it."
export ZELVORIA_WINEPREFIX=${ZELVORIA_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/zelvoria/wine}
mkdir -p "$ZELVORIA_WINEPREFIX"
exec scripts/with-wine.sh wine "build/cross/bin/$exe" "${arguments[@]}"
