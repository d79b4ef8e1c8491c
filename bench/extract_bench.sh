#!/usr/bin/env bash
# Extraction benchmark: Tarrock's Extract all against `unzip -o -q` on the same files.
#
#   bench/extract_bench.sh [WORKDIR] [FILES] [TOTAL_MIB] [LEVEL] [RUNS]
#
# Generates (once per WORKDIR) a corpus of FILES files (default 20000) of mixed sizes,
# TOTAL_MIB in all (default 1024), as plain files, as an SGA archive with entries
# deflated at LEVEL (default 6) and as a ZIP at the same level. Then, RUNS times
# (default 3), extracts each into a fresh directory from a warm page cache, after a
# sync, and reports wall time and peak memory (/usr/bin/time -v), the ratio of the
# best times, and where Extract all's time goes. Both outputs are compared with the
# corpus.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-/tmp/tarrock-extract-bench}
FILES=${2:-20000}
MIB=${3:-1024}
LEVEL=${4:-6}
RUNS=${5:-3}
BUILD="$ROOT/build-bench"

for tool in zip unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install zip unzip time)" >&2; exit 1; }
done
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARROCK_GUI=OFF -DTARROCK_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target extract_corpus extract_driver >/dev/null

mkdir -p "$WORK"
cd "$WORK"
stamp="$FILES-$MIB-$LEVEL-$(md5sum <"$BUILD/bin/extract_corpus" | cut -c1-12)"
if [[ ! -f stamp || $(cat stamp) != "$stamp" ]]; then
  rm -f stamp corpus.zip
  "$BUILD/bin/extract_corpus" corpus corpus.sga "$FILES" "$MIB" "$LEVEL"
  (cd corpus && zip -q -r "-$LEVEL" ../corpus.zip .)
  echo "$stamp" > stamp
fi
echo "archive $(du -h corpus.sga | cut -f1), zip $(du -h corpus.zip | cut -f1), corpus $(du -sh corpus | cut -f1)"

# run NAME DIR COMMAND...: one timed run into a fresh DIR; prints "seconds max_rss_kib".
run() {
  local name=$1 dir=$2; shift 2
  rm -rf "$dir"; mkdir -p "$dir"; sync
  (cd "$dir" && /usr/bin/time -v -o "../$name.time" "$@" >"../$name.out")
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$name.time" |
         awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$name.time")
  echo "$wall $rss"
}

best_sga=""; best_zip=""; rss_sga=0; rss_zip=0
for ((i = 1; i <= RUNS; i++)); do
  read -r s_sga m_sga < <(run sga out-sga "$BUILD/bin/extract_driver" "$WORK/corpus.sga" .)
  read -r s_zip m_zip < <(run zip out-zip unzip -o -q "$WORK/corpus.zip")
  printf 'run %d: Extract all %6.2f s %7d KiB   unzip %6.2f s %7d KiB\n' "$i" "$s_sga" "$m_sga" "$s_zip" "$m_zip"
  best_sga=$(awk -v a="$s_sga" -v b="$best_sga" 'BEGIN { print (b == "" || a < b) ? a : b }')
  best_zip=$(awk -v a="$s_zip" -v b="$best_zip" 'BEGIN { print (b == "" || a < b) ? a : b }')
  (( m_sga > rss_sga )) && rss_sga=$m_sga
  (( m_zip > rss_zip )) && rss_zip=$m_zip
done

diff -rq out-sga/data corpus >/dev/null && echo "Extract all output matches the corpus" || { echo "Extract all output DIFFERS" >&2; exit 1; }
diff -rq out-zip corpus >/dev/null && echo "unzip output matches the corpus" || { echo "unzip output DIFFERS" >&2; exit 1; }

printf 'best: Extract all %.2f s, unzip %.2f s, ratio %.3f; peak memory %d KiB vs %d KiB\n' \
  "$best_sga" "$best_zip" "$(awk -v a="$best_sga" -v b="$best_zip" 'BEGIN { print a / b }')" "$rss_sga" "$rss_zip"

rm -rf out-phases; mkdir out-phases; sync
"$BUILD/bin/extract_driver" "$WORK/corpus.sga" out-phases --phases
