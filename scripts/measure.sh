#!/usr/bin/env bash
# Prints the performance figures: the meta block benchmark (native), start-up
# and Generate round trip under Wine, the stripped exe sizes, zelvoria-lot
# on a generated site of 10,000 pages (then 40,000 for its memory), and the
# site window against zelvoria-lot.exe under Wine: the ratios of their CPU
# times and wall times on 10,000 pages (medians of five rounds), and the
# window's peak memory on 40,000 pages once a table is applied to every page.
# bash scripts/measure.sh quick: a short benchmark run, for the test command
# (which only checks that the script still runs to the end).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh native bench_meta_block zelvoria-lot
bash scripts/build.sh cross measure_gui measure_site updater

echo "== meta block"
if [ "${1:-}" = quick ]; then
  build/native/bin/bench_meta_block --benchmark_min_time=0.01 | tail -n 1
else
  build/native/bin/bench_meta_block --benchmark_repetitions=5 | tail -n 1
fi

echo "== exe size, stripped"
tmp=$(mktemp -d)
for exe in Zelvoria mise-a-jour empty_dialog; do
  i686-w64-mingw32-strip -o "$tmp/$exe.exe" "build/cross/bin/$exe.exe"
done
program=$(stat -c %s "$tmp/Zelvoria.exe")
floor=$(stat -c %s "$tmp/empty_dialog.exe")
echo "mise-a-jour.exe $(stat -c %s "$tmp/mise-a-jour.exe") bytes"
rm -rf "$tmp"
awk -v p="$program" -v f="$floor" \
  'BEGIN { printf "Zelvoria.exe %d bytes, empty dialog with the same resources %d bytes, ratio %.2f (goal: under 1.5)\n", p, f, p / f }'

echo "== under Wine"
scripts/with-wine.sh wine build/cross/bin/measure_gui.exe

echo "== zelvoria-lot on a generated site"
if [ "${1:-}" = quick ]; then
  bash scripts/bench-lot.sh 200 1
else
  bash scripts/bench-lot.sh 10000 5
  bash scripts/bench-lot.sh 40000 1
fi

echo "== ZelvoriaSite.exe against zelvoria-lot.exe, under Wine"
if [ "${1:-}" = quick ]; then
  /usr/bin/python3 scripts/bench-site.py build/native/bin/zelvoria-lot --pages 200 --repeats 1
  /usr/bin/python3 scripts/bench-site.py build/native/bin/zelvoria-lot --pages 200 --memory
else
  /usr/bin/python3 scripts/bench-site.py build/native/bin/zelvoria-lot --pages 10000 --repeats 5
  /usr/bin/python3 scripts/bench-site.py build/native/bin/zelvoria-lot --pages 40000 --memory
fi
