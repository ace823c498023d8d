#!/usr/bin/env bash
# Fuzzes the length checks and the meta block: bash scripts/fuzz.sh [SECONDS] [RUNS]
# Stops at SECONDS (default 60) or after RUNS inputs; exits non-zero on a finding,
# whose input is left as build/fuzz/crash-*. The full output is in build/fuzz/fuzz.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz

bash scripts/build.sh fuzz
mkdir -p "$out/corpus"

options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/")
[ -n "${2:-}" ] && options+=(-runs="$2")
status=0
SECONDS=0
"$out/bin/fuzz_meta_block" "${options[@]}" "$out/corpus" >"$out/fuzz.log" 2>&1 || status=$?

stat() { sed -n "s/^stat::$1: *//p" "$out/fuzz.log"; }
echo "fuzz: $(stat number_of_executed_units) executions in ${SECONDS}s, $(stat average_exec_per_sec) exec/s," \
  "corpus $(ls "$out/corpus" | wc -l) inputs, peak RSS $(stat peak_rss_mb) MB"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$out/fuzz.log"
  echo "fuzz: FINDING (exit $status), see $out/fuzz.log"
  exit "$status"
fi
