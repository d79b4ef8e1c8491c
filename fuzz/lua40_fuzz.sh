#!/usr/bin/env bash
# Builds lua40_fuzz with clang and runs it on a copy of the corpus chunks.
#   fuzz/lua40_fuzz.sh [SECONDS]     (default 1800)
# The sanitizers make the process grow slowly over millions of runs (about 1 GB after
# 30 minutes, with no leak): hence the generous memory limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "lua40_fuzz.sh needs clang and libFuzzer: apt-get install clang libfuzzer-14-dev" >&2
  exit 1
fi
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARROCK_GUI=OFF -DTARROCK_TESTS=OFF -DTARROCK_FUZZ=ON >/dev/null
cmake --build "$build" --target lua40_fuzz >/dev/null
work="$build/lua40_corpus"
mkdir -p "$work" "$build/lua40_findings"
cp -n "$root"/tests/data/lua40/*.luac "$work"/ 2>/dev/null || true
"$build/bin/lua40_fuzz" "$work" -max_total_time="${1:-1800}" -max_len=8192 -rss_limit_mb=2048 \
    -timeout=5 -artifact_prefix="$build/lua40_findings/"
