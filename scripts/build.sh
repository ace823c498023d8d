#!/usr/bin/env bash
# Installs what is missing, then configures and builds one configuration of
# CMakePresets.json into build/PRESET: bash scripts/build.sh PRESET [TARGET...]
# (native, sanitize, fuzz or cross; without targets, the preset's own).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift

bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
