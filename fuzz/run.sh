#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*.cmake) with clang, libFuzzer, ASan and UBSan in
# build-fuzz/ and runs each for SECONDS, all at once (one job each, at most 4 at a time).
#   fuzz/run.sh SECONDS [TARGET...]
# Corpora grow in fuzz/corpus/<target>/ (seeded by fuzz_seeds and fuzz/seeds/<target>/
# when present); findings go to fuzz/artifacts/<target>/; logs to build-fuzz/logs/.
# Inputs are at most 64 KiB; one allocation above 256 MiB or 2 GiB resident counts as a
# finding (no such input justifies it). Prints executions, coverage (cov) and features
# (ft) per target; exits 1 on a finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build="$root/build-fuzz"

TARROCK_ROOT=$root
source "$root/cmake/setup.sh"
tarrock_install_packages
tarrock_install_packages "$root/.ci/packages-fuzz"

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DTARROCK_FUZZ=ON -DTARROCK_GUI=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_all --parallel 4

if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt"); fi
"$build/bin/fuzz_seeds" "$build/seeds"

mkdir -p "$build/logs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run_one() {
  local t=$1 corpus="$root/fuzz/corpus/$1" artifacts="$root/fuzz/artifacts/$1/"
  mkdir -p "$corpus" "$artifacts"
  local extra=()
  [ -d "$build/seeds/$t" ] && extra+=("$build/seeds/$t")
  [ -d "$root/fuzz/seeds/$t" ] && extra+=("$root/fuzz/seeds/$t")
  # The decompiler's target starts from the compiled chunks of its tests.
  [ "$t" = lua40_fuzz ] && [ -d "$root/tests/data/lua40" ] && extra+=("$root/tests/data/lua40")
  local dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=("-dict=$root/fuzz/$t.dict")
  (cd "$build" && "$build/bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=256 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" \
      "$corpus" "${extra[@]}") >"$build/logs/$t.log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do sleep 1; done
  [ -x "$build/bin/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  echo "fuzzing $t for $seconds s (log: build-fuzz/logs/$t.log)"
  run_one "$t" & pids+=($!)
done
status=0
for i in "${!pids[@]}"; do wait "${pids[$i]}" || status=1; done

printf '%-20s %12s %8s %8s %s\n' target executions cov ft findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || true)
  found=$(find "$root/fuzz/artifacts/$t" -type f | wc -l)
  printf '%-20s %12s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
