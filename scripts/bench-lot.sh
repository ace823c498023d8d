#!/usr/bin/env bash
# Speed and memory of zelvoria-lot on a generated site of PAGES pages (one
# size, or several separated by commas: 10,000 then 40,000 by default), each
# measure repeated REPEATS times (see scripts/bench-lot.py); --reading keeps
# only the reading measures (extraire and appliquer with nothing to change,
# against cat on both cores).
# Usage: bash scripts/bench-lot.sh [PAGES] [REPEATS] [more bench-lot.py options]
# The program is build/native/bin/zelvoria-lot, or $ZELVORIA_LOT if set; the
# floor it is set against, scripts/replace_floor.cpp, is compiled with c++ ($CXX if set).
set -euo pipefail
cd "$(dirname "$0")/.."

program=${ZELVORIA_LOT:-build/native/bin/zelvoria-lot}
exec /usr/bin/python3 scripts/bench-lot.py "$program" --pages "${1:-10000,40000}" --repeats "${2:-5}" "${@:3}"
