# Sourced by the benchmark scripts: timing of whole processes into $out.
# timed LABEL DIR COMMAND...: runs COMMAND in DIR after a sync; appends "seconds kib"
# (wall time, peak resident memory from /usr/bin/time -v) to $out/LABEL.runs.
timed() {
  local label=$1 dir=$2; shift 2
  sync
  local t0 t1
  t0=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -v -o "$out/$label.time" "$@" >"$out/$label.out" 2>&1)
  t1=$(date +%s%N)
  local kib
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/$label.time")
  echo "$(( t1 - t0 ))e-9 $kib" | awk '{ printf "%.4f %d\n", $1, $2 }' >>"$out/$label.runs"
}
# median LABEL FIELD: the median of column FIELD (1 seconds, 2 KiB) of LABEL's runs.
median() {
  sort -g -k"$2","$2" "$out/$1.runs" | awk -v f="$2" '{ v[NR] = $f } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
fresh() { rm -f "$out/$1.runs"; }
# shown_time LABEL, shown_memory LABEL: LABEL's medians as the tables show them.
shown_time() { awk -v s="$(median "$1" 1)" 'BEGIN { if (s < 1) printf "%.0f ms", s * 1000; else printf "%.2f s", s }'; }
shown_memory() { awk -v k="$(median "$1" 2)" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
# ratio LABEL BASELINE_LABEL: the ratio of their median times.
ratio() { awk -v a="$(median "$1" 1)" -v b="$(median "$2" 1)" 'BEGIN { printf "%.2f", a / b }'; }
