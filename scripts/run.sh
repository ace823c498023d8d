#!/usr/bin/env bash
# Builds Zelvoria.exe and opens it (under Wine on Linux), on $DISPLAY when
# there is one, else on a private virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh cross zelvoria

[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: Zelvoria runs on a virtual display (Xvfb) you cannot see; Ctrl+C ends it."
export ZELVORIA_WINEPREFIX=${ZELVORIA_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/zelvoria/wine}
mkdir -p "$ZELVORIA_WINEPREFIX"
exec scripts/with-wine.sh wine build/cross/bin/Zelvoria.exe
