#!/usr/bin/env bash
# Builds corvane_bench in Release and decompiles the corpus 500 times on one core.
# The goal: every corpus chunk 500 times over in under 2 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARROCK_GUI=OFF \
      -DTARROCK_TESTS=OFF >/dev/null
cmake --build "$build" --target corvane_bench >/dev/null
pin=""
command -v taskset >/dev/null && pin="taskset -c 0"
$pin "$build/bin/corvane_bench" "$root/tests/data/lua40" "${1:-500}"
