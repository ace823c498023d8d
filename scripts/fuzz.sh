#!/usr/bin/env bash
# Fuzzes every reader and the meta block, one harness after the other:
#   bash scripts/fuzz.sh [SECONDS] [RUNS]
# Each harness stops at SECONDS (default 20) or after RUNS inputs; exits non-zero
# on a finding, whose input is left as build/fuzz/runs/<harness>/crash-*. Each full
# output is in build/fuzz/runs/<harness>/fuzz.log. The harnesses that read pages
# start from the corpus pages (tests/corpus/pages) with the HTML dictionary
# (tests/fuzz/html.dict); any harness starts from its seeds in tests/fuzz/seeds/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

bash scripts/build.sh fuzz

# gumbo 0.10.1 leaks a few strings on some malformed pages; no leak of ours is hidden by this.
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp

status=0
for harness in fuzz_meta_block fuzz_page_scan fuzz_table fuzz_round_trip fuzz_extract fuzz_page_properties; do
  out=build/fuzz/runs/$harness
  mkdir -p "$out/corpus"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/")
  case $harness in
    fuzz_page_scan | fuzz_extract | fuzz_page_properties)
      cp tests/corpus/pages/* "$out/corpus/"
      options+=(-dict=tests/fuzz/html.dict) ;;
  esac
  if [ -d "tests/fuzz/seeds/$harness" ]; then cp "tests/fuzz/seeds/$harness"/* "$out/corpus/"; fi
  [ -n "${2:-}" ] && options+=(-runs="$2")
  harness_status=0
  SECONDS=0
  "build/fuzz/bin/$harness" "${options[@]}" "$out/corpus" >"$out/fuzz.log" 2>&1 || harness_status=$?
  stat() { sed -n "s/^stat::$1: *//p" "$out/fuzz.log"; }
  echo "$harness: $(stat number_of_executed_units) executions in ${SECONDS}s, $(stat average_exec_per_sec) exec/s," \
    "corpus $(ls "$out/corpus" | wc -l) inputs, peak RSS $(stat peak_rss_mb) MB"
  if [ "$harness_status" -ne 0 ]; then
    tail -n 40 "$out/fuzz.log"
    echo "$harness: FINDING (exit $harness_status), see $out/fuzz.log"
    status=$harness_status
  fi
done
exit $status
