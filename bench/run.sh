#!/usr/bin/env bash
# Tarrock's benchmarks on a corpus they generate themselves, built in Release in
# build-bench/ (Mirelund's scan in build/, as its own script builds it). Prints one
# table and writes it with the machine's core count and the date to bench/RESULTS.md.
#   bench/run.sh [RUNS]     median of RUNS runs per row (default 5)
# Rows: SGA load of a 32,767-directory / 32,767-file archive (debug file off and on);
# Mirelund's scan of a 50,000-file tree against find with the same patterns. Then the
# table of bench/cores_bench.sh: tarrock-cli extract-all (into an empty folder and over
# an existing tree) against unzip -o -q and bsdtar -xf, and pack against zip -r -6, at
# 1, 2, 4 and every core. Wall time and peak resident memory (from
# /usr/bin/time -v) of whole processes; page cache warm (an untimed run first), a sync
# before each run.
# Rows whose programs are not in the tree yet are marked so. After the table: the LZSS
# expander's speed on one core (bench_lzss), beside zlib's inflate of the same data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
out="$root/bench/out"
build="$root/build-bench"
mkdir -p "$out"

TARROCK_ROOT=$root
source "$root/cmake/setup.sh"
tarrock_install_packages
tarrock_install_packages "$root/.ci/packages-bench"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARROCK_GUI=OFF -DTARROCK_TESTS=OFF >/dev/null
have_target() { cmake --build "$build" --target help | grep -q "^$1:"; }
targets=(bench_sga_load)
have_target bench_lzss && targets+=(bench_lzss)
cmake --build "$build" --parallel 4 --target "${targets[@]}" >/dev/null

source "$root/bench/timing.sh"

rows=()
# row NAME LABEL [BASELINE_LABEL]: one table row from LABEL's runs (ms below 1 s).
row() {
  local name=$1 label=$2 base=${3:-} r="-"
  [ -z "$base" ] || r=$(ratio "$label" "$base")
  rows+=("| $name | $(shown_time "$label") | $(shown_memory "$label") | $r |")
}

# SGA load.
sga="$out/sga_32767.sga"
[ -f "$sga" ] || "$build/bin/bench_sga_load" generate "$sga" >/dev/null
for debug in off on; do
  fresh "sga_load_$debug"
  flag=(); [ $debug = on ] && flag=(--debug)
  "$build/bin/bench_sga_load" load "$sga" 1 "${flag[@]}" >/dev/null  # warm-up, not timed
  for ((i = 0; i < runs; i++)); do timed "sga_load_$debug" "$out" "$build/bin/bench_sga_load" load "$sga" 1 "${flag[@]}"; done
done
# The reader's own time, without starting the process.
"$build/bin/bench_sga_load" load "$sga" "$runs" >"$out/sga_load_inprocess.out"
inprocess=$(awk '/^median/ { print $2 " " $3 }' "$out/sga_load_inprocess.out")
row "SGA load, 32,767 dirs / 32,767 files, debug off (process; in-process median $inprocess)" sga_load_off
row "SGA load, same archive, Debug to File on (process)" sga_load_on

# Extract all and pack on 1, 2, 4 and every core against unzip, bsdtar and zip: a table
# of its own (bench/cores_bench.sh).
if [ -x "$root/bench/cores_bench.sh" ]; then
  echo "== bench/cores_bench.sh $runs"
  "$root/bench/cores_bench.sh" "$runs"
fi

# Mirelund's scan against find.
if [ -x "$root/bench/scan_bench.sh" ]; then
  echo "== bench/scan_bench.sh (makes the tree once, best of 3)"
  "$root/bench/scan_bench.sh" 3 | tee "$out/scan_bench.log"
  tree="$root/bench/out/scan_tree"
  kinds=(ship wepn nis events campaign lua miss anim pebble nebula flare level mad mc
         resource navs wf subs ti mres madstate)
  patterns=()
  for k in "${kinds[@]}"; do
    [ ${#patterns[@]} -eq 0 ] || patterns+=(-o)
    patterns+=(-iname "*.$k")
  done
  fresh scan_mirelund; fresh scan_find
  "$root/build/bin/scan_bench" scan "$tree" >/dev/null  # warm-up, not timed
  for ((i = 0; i < runs; i++)); do
    timed scan_mirelund "$out" "$root/build/bin/scan_bench" scan "$tree"
    timed scan_find "$out" find "$tree" -mindepth 1 \( -type d -o -type f \( "${patterns[@]}" \) \) -print
  done
  dirs=$(find "$tree" -mindepth 1 -type d | wc -l); nfiles=$(find "$tree" -type f | wc -l)
  row "Mirelund scan, $nfiles files in $dirs directories, all 21 kinds (ratio to find)" scan_mirelund scan_find
  row "find, the same patterns" scan_find
else
  rows+=("| Mirelund scan against find | not built: the scan is not in this tree | | |")
fi

# The LZSS expander, on one core.
if [ -x "$build/bin/bench_lzss" ]; then
  echo "== bench_lzss $runs"
  "$build/bin/bench_lzss" "$runs" | tee "$out/lzss_bench.log"
fi

cores=$(nproc)
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
{
  echo "# Benchmark results"
  echo
  echo "Made by \`bench/run.sh $runs\` on $(date -u '+%Y-%m-%d %H:%M UTC'): $cores cores ($cpu),"
  echo "$(free -g | awk '/Mem:/ { print $2 }') GiB of memory, $(. /etc/os-release && echo "$PRETTY_NAME"). Median of $runs runs per row;"
  echo "whole processes (start-up included), wall time and peak resident memory, page cache warm"
  echo "(an untimed run first), a sync before each run."
  echo
  echo "| what | median time | peak memory | ratio |"
  echo "|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "The in-process median is the reader alone, loaded $runs times in one process."
  if [ -f "$out/cores.md" ]; then
    echo
    cat "$out/cores.md"
  fi
  if [ -f "$out/lzss_bench.log" ] && [ -x "$build/bin/bench_lzss" ]; then
    echo
    echo "Expanding Homeworld 1 entries (LZSS) on one core, bench_lzss: MiB of output per second,"
    echo "median of $runs runs of 256 MiB each, beside zlib's inflate of the same 4 MiB at level 6:"
    echo
    sed 's/^/    /' "$out/lzss_bench.log"
  fi
} >"$root/bench/RESULTS.md.new"
mv "$root/bench/RESULTS.md.new" "$root/bench/RESULTS.md"
echo
cat "$root/bench/RESULTS.md"
