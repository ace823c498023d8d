#!/usr/bin/env bash
# Speed and memory of zelvoria-lot on a generated site of PAGES pages, each
# measure repeated REPEATS times (see scripts/bench-lot.py).
# Usage: bash scripts/bench-lot.sh [PAGES] [REPEATS] [more bench-lot.py options]
# The program is build/native/bin/zelvoria-lot, or $ZELVORIA_LOT if set; the
# floor it is set against, scripts/replace_floor.cpp, is compiled with c++ ($CXX if set).
set -euo pipefail
cd "$(dirname "$0")/.."

program=${ZELVORIA_LOT:-build/native/bin/zelvoria-lot}
exec /usr/bin/python3 scripts/bench-lot.py "$program" --pages "${1:-10000}" --repeats "${2:-5}" "${@:3}"
