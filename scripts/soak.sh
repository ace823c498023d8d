#!/usr/bin/env bash
# Long run of the real program under Wine (several minutes): Generate/Clear
# cycles and Contact openings, with its window count and font handles read by
# the driver, and the memory of the Zelvoria.exe process (resident anonymous
# memory, as Linux sees it: Wine does not report it across processes) sampled
# every 20 s. Usage: bash scripts/soak.sh [CYCLES] [CONTACT_OPENINGS]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh cross soak

# Prints the program's memory every 20 s while the driver runs.
sample_memory() {
  local start=$SECONDS
  while sleep 20; do
    pid=$(pgrep -f 'Zelvoria\.exe' | head -n 1) || continue
    echo "  t=$((SECONDS - start))s Zelvoria.exe $(grep -E '^(RssAnon|VmRSS)' "/proc/$pid/status" | tr -s ' \t' ' ' | tr '\n' ' ')"
  done
}
sample_memory &
sampler=$!
trap 'kill $sampler 2>/dev/null' EXIT
scripts/with-wine.sh wine build/cross/bin/soak.exe "${1:-10000}" "${2:-500}"
