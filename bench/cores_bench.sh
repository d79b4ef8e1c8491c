#!/usr/bin/env bash
# tarrock-cli's extract-all and pack on 1, 2, 4 and every core, against unzip -o -q,
# bsdtar -xf and zip -r -6 on the same files, all in one run.
#
#   bench/cores_bench.sh [RUNS]     median of RUNS runs per row (default 5)
#
# TARROCK_BENCH_BASELINE names a revision of this repository whose tarrock-cli (built
# from `git archive` in build-bench-baseline/) runs beside the others, on one core as it
# always did: by default 5f684e3, the last one before extraction and pack used more
# than one thread and libdeflate. Empty: no baseline rows.
#
# The corpus (made once): 20,000 files, 256 MiB, a quarter of them incompressible, in
# 421 directories (bench/extract_corpus). Rows:
# - pack --level 6 -j N against zip -r -6 (each archive written anew); the archives of
#   every N are compared byte for byte;
# - extract-all -j N of the -j 1 archive into an empty folder, and over the tree the
#   previous run left, against unzip -o -q and bsdtar -xf of zip's archive the same two
#   ways; every output is compared with the corpus.
# Whole processes, wall time and peak resident memory (/usr/bin/time -v), page cache
# warm (an untimed run of each first), a sync before each run; the peers run on one
# thread, as they always do. Writes bench/out/cores.md (bench/run.sh puts it into
# bench/RESULTS.md) with the machine's load average before and after, and the targets:
# on every core extract-all into an empty folder at most 0.2 x unzip and 0.3 x bsdtar,
# over an existing tree at most 0.5 x unzip, pack at most 0.15 x zip; on one core no
# slower than the baseline; peak memory at most 2 x the largest entry + 256 MiB at every
# thread count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
out="$root/bench/out"
build="$root/build-bench"
work="$out/cores"
mkdir -p "$work"

TARROCK_ROOT=$root
source "$root/cmake/setup.sh"
tarrock_install_packages
tarrock_install_packages "$root/.ci/packages-bench"
source "$root/bench/timing.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARROCK_GUI=OFF -DTARROCK_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target tarrock-cli extract_corpus >/dev/null
cli="$build/bin/tarrock-cli"

# The baseline's tarrock-cli, built once per revision.
baseline=${TARROCK_BENCH_BASELINE-5f684e3}
base_cli=""
if [ -n "$baseline" ]; then
  if rev=$(git -C "$root" rev-parse --short "$baseline^{commit}" 2>/dev/null); then
    base_build="$root/build-bench-baseline"
    if [[ ! -x "$base_build/bin/tarrock-cli" || $(cat "$base_build/revision" 2>/dev/null) != "$rev" ]]; then
      rm -rf "$base_build"; mkdir -p "$base_build/src"
      git -C "$root" archive "$rev" | tar -x -C "$base_build/src"
      cmake -S "$base_build/src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARROCK_GUI=OFF -DTARROCK_TESTS=OFF >/dev/null
      cmake --build "$base_build" --parallel 4 --target tarrock-cli >/dev/null
      echo "$rev" >"$base_build/revision"
    fi
    base_cli="$base_build/bin/tarrock-cli"
  else
    echo "baseline $baseline is no revision of this repository: no baseline rows" >&2
  fi
fi

cores=$(nproc)
threads=(1 2 4)
[ "$cores" -gt 4 ] && threads+=("$cores")

# The corpus, once per generator.
stamp="20000-256-$(md5sum <"$build/bin/extract_corpus" | cut -c1-12)"
if [[ ! -f "$work/stamp" || $(cat "$work/stamp") != "$stamp" ]]; then
  rm -rf "$work"; mkdir -p "$work"
  "$build/bin/extract_corpus" "$work/corpus" "$work/generated.sga" 20000 256 6 | tee "$work/corpus.txt"
  rm -f "$work/generated.sga"
  echo "$stamp" >"$work/stamp"
fi
files=$(find "$work/corpus" -type f | wc -l)
mib=$(du -sm --apparent-size "$work/corpus" | cut -f1)
largest=$(find "$work/corpus" -type f -printf '%s\n' | sort -n | tail -1)

# pack_run N, base_pack_run, zip_run: one archive written anew.
pack_run() {
  mkdir -p "$work/pack-j$1"; rm -f "$work/pack-j$1/corpus.sga"
  timed "pack_j$1" "$work" "$cli" pack corpus "pack-j$1/corpus.sga" --level 6 -j "$1"
}
base_pack_run() {
  mkdir -p "$work/pack-base"; rm -f "$work/pack-base/corpus.sga"
  timed pack_base "$work" "$base_cli" pack corpus "pack-base/corpus.sga" --level 6
}
zip_run() {
  rm -f "$work/corpus.zip"
  timed zip "$work/corpus" zip -q -r -6 ../corpus.zip .
}
# extract_run LABEL DIR EMPTY COMMAND...: COMMAND in DIR, emptied first when EMPTY is 1.
extract_run() {
  local label=$1 dir=$2 empty=$3; shift 3
  [ "$empty" = 1 ] && rm -rf "$dir"
  mkdir -p "$dir"
  timed "$label" "$dir" "$@"
}
# extract_all WAY EMPTY: every tool one run, into $work/WAY-TOOL.
extract_all() {
  local way=$1 empty=$2 j
  for j in "${threads[@]}"; do
    extract_run "${way}_j$j" "$work/$way-j$j" "$empty" "$cli" extract-all "$work/corpus.sga" -C . -j "$j"
  done
  [ -z "$base_cli" ] || extract_run "${way}_base" "$work/$way-base" "$empty" "$base_cli" extract-all "$work/corpus.sga" -C .
  extract_run "${way}_unzip" "$work/$way-unzip" "$empty" unzip -o -q "$work/corpus.zip"
  extract_run "${way}_bsdtar" "$work/$way-bsdtar" "$empty" bsdtar -xf "$work/corpus.zip"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
labels=(zip)
for j in "${threads[@]}"; do labels+=("pack_j$j" "empty_j$j" "over_j$j"); done
labels+=(empty_unzip empty_bsdtar over_unzip over_bsdtar)
[ -z "$base_cli" ] || labels+=(pack_base empty_base over_base)
echo "== warm-up (not timed)"
zip_run; for j in "${threads[@]}"; do pack_run "$j"; done
[ -z "$base_cli" ] || base_pack_run
cp "$work/pack-j1/corpus.sga" "$work/corpus.sga"
extract_all empty 1
extract_all over 0
for l in "${labels[@]}"; do fresh "$l"; done
for ((i = 1; i <= runs; i++)); do
  echo "== run $i of $runs"
  zip_run
  for j in "${threads[@]}"; do pack_run "$j"; done
  [ -z "$base_cli" ] || base_pack_run
  extract_all empty 1
  extract_all over 0
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

for j in "${threads[@]}"; do
  cmp -s "$work/pack-j1/corpus.sga" "$work/pack-j$j/corpus.sga" ||
    { echo "pack -j $j wrote other bytes than pack -j 1" >&2; exit 1; }
  for way in empty over; do
    diff -rq "$work/$way-j$j/data" "$work/corpus" >/dev/null ||
      { echo "extract-all -j $j ($way) differs from the corpus" >&2; exit 1; }
  done
done
for way in empty over; do
  for tool in unzip bsdtar; do
    diff -rq "$work/$way-$tool" "$work/corpus" >/dev/null || { echo "$tool ($way) differs from the corpus" >&2; exit 1; }
  done
  [ -z "$base_cli" ] || diff -rq "$work/$way-base/data" "$work/corpus" >/dev/null ||
    { echo "the baseline's extract-all ($way) differs from the corpus" >&2; exit 1; }
done

# row WHAT THREADS LABEL [UNZIP BSDTAR ZIP]: one table row; the ratios to the peers' labels given.
trow() {
  local r1=${4:+$(ratio "$3" "$4")} r2=${5:+$(ratio "$3" "$5")} r3=${6:+$(ratio "$3" "$6")}
  echo "| $1 | $2 | $(shown_time "$3") | $(shown_memory "$3") | ${r1:--} | ${r2:--} | ${r3:--} |"
}
# The targets: target WHAT MEASURED LIMIT gives one row, met when MEASURED <= LIMIT;
# exact_ratio LABEL BASELINE_LABEL gives the ratio of their medians to three places.
target() {
  echo "| $1 | $2 | $3 | $(awk -v m="$2" -v l="$3" 'BEGIN { print (m + 0 <= l + 0) ? "met" : "MISSED" }') |"
}
exact_ratio() { awk -v a="$(median "$1" 1)" -v b="$(median "$2" 1)" 'BEGIN { printf "%.3f", a / b }'; }
all=${threads[-1]}
bound_kib=$(( (2 * largest + (256 << 20)) / 1024 ))
peak_kib=0
for j in "${threads[@]}"; do
  for l in "empty_j$j" "over_j$j" "pack_j$j"; do
    k=$(median "$l" 2); (( k > peak_kib )) && peak_kib=$k
  done
done
{
  echo "Extract all and pack on 1 to $cores cores, \`bench/cores_bench.sh $runs\`: $files files, $mib MiB, a"
  echo "quarter incompressible, deflate level 6 (\`pack --level 6\` and \`zip -r -6\`); largest file"
  echo "$(awk -v b="$largest" 'BEGIN { printf "%.1f MiB", b / 1048576 }'). Every archive \`pack\` wrote was the same, byte for byte, for"
  echo "every thread count; every output matched the corpus. Load average (1, 5, 15 min) before"
  echo "the runs $load_before, after $load_after."
  echo
  echo "| what | threads | median time | peak memory | / unzip | / bsdtar | / zip |"
  echo "|---|---|---|---|---|---|---|"
  for j in "${threads[@]}"; do trow "tarrock-cli extract-all, into an empty folder" "$j" "empty_j$j" empty_unzip empty_bsdtar; done
  trow "unzip -o -q, into an empty folder" 1 empty_unzip
  trow "bsdtar -xf, into an empty folder" 1 empty_bsdtar
  for j in "${threads[@]}"; do trow "tarrock-cli extract-all, over the previous run's tree" "$j" "over_j$j" over_unzip over_bsdtar; done
  trow "unzip -o -q, over the previous run's tree" 1 over_unzip
  trow "bsdtar -xf, over the previous run's tree" 1 over_bsdtar
  for j in "${threads[@]}"; do trow "tarrock-cli pack --level 6" "$j" "pack_j$j" "" "" zip; done
  trow "zip -r -6" 1 zip
  if [ -n "$base_cli" ]; then
    trow "baseline ($rev) extract-all, into an empty folder" 1 empty_base empty_unzip empty_bsdtar
    trow "baseline ($rev) extract-all, over the previous run's tree" 1 over_base over_unzip over_bsdtar
    trow "baseline ($rev) pack --level 6" 1 pack_base "" "" zip
  fi
  echo
  echo "| target | measured | at most | |"
  echo "|---|---|---|---|"
  target "extract-all into an empty folder on $all threads / unzip" "$(exact_ratio "empty_j$all" empty_unzip)" 0.2
  target "extract-all into an empty folder on $all threads / bsdtar" "$(exact_ratio "empty_j$all" empty_bsdtar)" 0.3
  target "extract-all over the previous run's tree on $all threads / unzip" "$(exact_ratio "over_j$all" over_unzip)" 0.5
  target "pack --level 6 on $all threads / zip -r -6" "$(exact_ratio "pack_j$all" zip)" 0.15
  if [ -n "$base_cli" ]; then
    target "extract-all into an empty folder on 1 thread / baseline" "$(exact_ratio empty_j1 empty_base)" 1.00
    target "extract-all over the previous run's tree on 1 thread / baseline" "$(exact_ratio over_j1 over_base)" 1.00
    target "pack --level 6 on 1 thread / baseline" "$(exact_ratio pack_j1 pack_base)" 1.00
  fi
  target "peak memory of tarrock-cli, any thread count, MiB (bound: 2 x largest file + 256 MiB)" \
    "$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')" "$(awk -v k="$bound_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
} >"$out/cores.md"
cat "$out/cores.md"
