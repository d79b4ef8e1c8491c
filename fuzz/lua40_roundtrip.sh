#!/usr/bin/env bash
# The long run of the decompiler's differential test: generated Lua 4.0 programs, each
# compiled with the reference compiler (with and without debug information), decompiled,
# recompiled and compared byte for byte (tests/lua40_roundtrip_main.cpp).
#   fuzz/lua40_roundtrip.sh [-j JOBS] [--first SEED] [COUNT]
# COUNT programs (default 100000) from SEED (default 1000: above the seeds of ./test.sh)
# on JOBS processes (default TARROCK_JOBS, else every core). Prints how many programs it
# checked and every kind of failure with its count and smallest example; writes
# build/lua40_roundtrip/failures.txt (every failed case: SEED VARIANT BYTES REASON) and,
# in fuzz/artifacts/lua40_roundtrip/, the three smallest programs of each kind of failure
# (SEED.lua) with their reports (SEED.VARIANT.txt). A program that crashes the decompiler
# or takes over 60 s is named too. Exit status 1 when anything failed.
# Needs ../shared/lua40/tools/luac40 beside the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
TARROCK_ROOT=$root
source "$root/cmake/setup.sh"

jobs=$(tarrock_jobs) first=1000 count=100000
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) count=$1; shift ;;
  esac
done

# Each round trip writes a few small files: in memory where the machine has such a folder.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

build="$root/build"
tarrock_install_packages
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lua40_roundtrip --parallel "$jobs" >/dev/null
program="$build/bin/lua40_roundtrip"
work="$build/lua40_roundtrip"
artifacts="$root/fuzz/artifacts/lua40_roundtrip"
rm -rf "$work" "$artifacts"
mkdir -p "$work" "$artifacts"

# One slice of seeds; after a crash or a time-out, the seed it stopped at is named and
# the slice goes on after it.
run_slice() {
  local from=$1 n=$2 slice=$3 end=$(($1 + $2)) status
  local progress="$work/progress.$slice" log="$work/out.$slice"
  while [ "$from" -lt "$end" ]; do
    status=0
    "$program" --first "$from" --count $((end - from)) --with-size --progress "$progress" >>"$log" || status=$?
    if [ "$status" -le 1 ]; then break; fi
    local at
    at=$(cat "$progress")
    if [ "$status" -eq $((128 + 14)) ]; then
      echo "$at both 0 took over 60 s (stopped)" >>"$log"
    else
      echo "$at both 0 crashed (exit status $status)" >>"$log"
    fi
    echo "checked $((at - from + 1)) programs" >>"$log"
    from=$((at + 1))
  done
}

start=$SECONDS
# slices small enough to keep every process busy to the end
slice=$((count / (jobs * 8)))
[ "$slice" -ge 50 ] || slice=50
[ "$slice" -le 2000 ] || slice=2000
k=0
for ((from = first; from < first + count; from += slice)); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  n=$((first + count - from < slice ? first + count - from : slice))
  run_slice "$from" "$n" "$k" &
  k=$((k + 1))
done
wait
elapsed=$((SECONDS - start))

cat "$work"/out.* 2>/dev/null | grep -v '^checked ' | sort -n -k1,1 >"$work/failures.txt" || true
programs=$(cat "$work"/out.* 2>/dev/null | awk '/^checked /{p += $2} END {print p + 0}')
failed=$(wc -l <"$work/failures.txt")
echo "checked $programs programs ($((programs / 1000)) thousand), $((2 * programs)) round trips, in ${elapsed} s on $jobs processes"
echo "failed: $failed cases (a crash or a time-out counts once for both variants)"
if [ "$failed" -gt 0 ]; then
  printf '%8s  %-12s %s\n' count example kind
  # kinds by count; the example is the smallest program of the kind
  awk '{ reason = $4; for (i = 5; i <= NF; ++i) reason = reason " " $i
         n[reason]++
         if (!(reason in size) || $3 < size[reason]) { size[reason] = $3; ex[reason] = $1 " " $2 } }
       END { for (r in n) printf "%8d  %-12s %s\n", n[r], ex[r], r }' "$work/failures.txt" | sort -rn
  # the three smallest programs of each kind, written out with their reports
  awk '{ reason = $4; for (i = 5; i <= NF; ++i) reason = reason " " $i; print $3, $1, reason }' \
      "$work/failures.txt" | sort -n -k1,1 |
    awk '{ reason = $3; for (i = 4; i <= NF; ++i) reason = reason " " $i
           if (kept[reason]++ < 3) print $2 }' | sort -un |
    xargs -P "$jobs" -I{} "$program" --first {} --count 1 --out "$artifacts" >/dev/null || true
  echo "every failed case: ${work#"$root"/}/failures.txt; smallest programs of each kind: ${artifacts#"$root"/}/"
  exit 1
fi
