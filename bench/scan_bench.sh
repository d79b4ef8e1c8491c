#!/usr/bin/env bash
# Mirelund's scan of a 50,000-file, 5,000-directory tree with all 21 kinds checked,
# against find with the same patterns (every directory, and the plain files whose names
# end in "." and a kind, ignoring case). Prints the best of RUNS runs of each, whole
# processes timed, and the ratio; the goal is a scan within 2 x of find.
#   bench/scan_bench.sh [RUNS]      (default 7; the tree is made once in bench/out/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target scan_bench --parallel 4 >/dev/null
bench="$build/bin/scan_bench"

tree="$root/bench/out/scan_tree"
if [ ! -f "$tree.done" ]; then
  rm -rf "$tree"
  mkdir -p "$(dirname "$tree")"
  "$bench" generate "$tree" 5000 50000
  touch "$tree.done"
fi

kinds=(ship wepn nis events campaign lua miss anim pebble nebula flare level mad mc
       resource navs wf subs ti mres madstate)
patterns=()
for k in "${kinds[@]}"; do
  [ ${#patterns[@]} -eq 0 ] || patterns+=(-o)
  patterns+=(-iname "*.$k")
done
run_find() { find "$tree" -mindepth 1 \( -type d -o -type f \( "${patterns[@]}" \) \) -print >/dev/null; }
run_scan() { "$bench" scan "$tree" >/dev/null; }

# Best wall time of a command over $runs runs, in milliseconds, after one warm-up run.
best_ms() {
  local best="" t0 t1 ms
  "$@"
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); "$@"; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

find_count=$(find "$tree" -mindepth 1 \( -type d -o -type f \( "${patterns[@]}" \) \) -print | wc -l)
echo "tree: $(find "$tree" -mindepth 1 -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files"
echo "scan: $("$bench" scan "$tree")"
echo "find: $find_count entries (directories + matching files)"
f=$(best_ms run_find)
s=$(best_ms run_scan)
echo "find best of $runs: ${f} ms"
echo "scan best of $runs: ${s} ms"
awk -v s="$s" -v f="$f" 'BEGIN { if (f < 1) f = 1; printf "ratio scan/find: %.2f (goal <= 2.00)\n", s / f }'
