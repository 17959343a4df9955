#!/usr/bin/env bash
# A list run on every core: 16 inputs of 1 million rows each, -threads 2
# against -threads 1 on the same list, plain (the target: at least 1.7 times
# faster on two cores) and gzip (a compressed input already keeps a second
# core busy decoding: no slower); and 300 small gzip inputs (no slower). Medians of REPS runs, the two alternating,
# with the peak memory of each. The data is made by peakloom_gen and cached in
# bench/data.
# Usage: bash bench/list_bench.sh [path/to/peakloom]    (REPS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
build=$(dirname "$bin")
reps=${REPS:-5}
data=$root/bench/data/list
gen=$build/peakloom_gen

command -v gzip >/dev/null || { echo "list_bench: gzip is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "list_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
if [ ! -x "$gen" ]; then
  [ -f "$build/CMakeCache.txt" ] && cmake --build "$build" --target peakloom_gen -j 2 > /dev/null ||
    { echo "list_bench: cannot build peakloom_gen in $build" >&2; exit 1; }
fi

mkdir -p "$data"
: > "$data/plain.list.tmp"
: > "$data/gzip.list.tmp"
for k in $(seq 1 16); do
  tsv=$data/trait$k.tsv
  if [ ! -s "$tsv" ] || [ "$tsv" -ot "$gen" ]; then
    echo "making $tsv (1 million rows) ..."
    "$gen" --rows 1000000 --loci 25 --polygenic 0.02 --seed $((100 + k)) --out "$tsv.tmp"
    mv "$tsv.tmp" "$tsv"
  fi
  if [ ! -s "$tsv.gz" ] || [ "$tsv.gz" -ot "$tsv" ]; then
    gzip -6 -c "$tsv" > "$tsv.gz.tmp" && mv "$tsv.gz.tmp" "$tsv.gz"
  fi
  echo "$tsv" >> "$data/plain.list.tmp"
  echo "$tsv.gz" >> "$data/gzip.list.tmp"
done
mv "$data/plain.list.tmp" "$data/plain.list"
mv "$data/gzip.list.tmp" "$data/gzip.list"

# Many small inputs: 300 gzip files of 3,000 rows, where what each input
# costs to open and close shows.
small=$data/small.tsv
if [ ! -s "$small" ] || [ "$small" -ot "$gen" ]; then
  "$gen" --rows 3000 --loci 2 --seed 99 --out "$small.tmp"
  mv "$small.tmp" "$small"
fi
mkdir -p "$data/small"
: > "$data/small.list.tmp"
for k in $(seq 1 300); do
  gz=$data/small/s$k.tsv.gz
  if [ ! -s "$gz" ] || [ "$gz" -ot "$small" ]; then
    gzip -6 -c "$small" > "$gz.tmp" && mv "$gz.tmp" "$gz"
  fi
  echo "$gz" >> "$data/small.list.tmp"
done
mv "$data/small.list.tmp" "$data/small.list"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of a list; writes "microseconds peak_kib" to $work/one.
measure() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$work/time" "$bin" -list "$1" -threads "$2" -outdir "$work/out" \
       -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8 > /dev/null 2> "$work/err"; then
    echo "list_bench: failed: -list $1 -threads $2" >&2
    cat "$work/err" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(tail -n 1 "$work/time")" > "$work/one"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME LIST TARGET: -threads 2 against -threads 1, speed-up and memory.
compare() {
  local name=$1 list=$2 target=$3
  mkdir -p "$work/out"
  : > "$work/t1"; : > "$work/t2"; : > "$work/m1"; : > "$work/m2"
  xargs cat < "$list" > /dev/null  # warm the page cache
  for ((i = 0; i < reps; i++)); do
    for t in 1 2; do
      measure "$list" $t
      awk '{ print $1 }' "$work/one" >> "$work/t$t"
      awk '{ print $2 }' "$work/one" >> "$work/m$t"
    done
  done
  local t1 t2 m1 m2
  t1=$(median < "$work/t1"); t2=$(median < "$work/t2")
  m1=$(sort -n "$work/m1" | tail -n 1); m2=$(sort -n "$work/m2" | tail -n 1)
  awk -v n="$name" -v a="$t1" -v b="$t2" -v m1="$m1" -v m2="$m2" -v t="$target" 'BEGIN {
    r = a / b
    printf "%-6s -threads 1 %6.3f s (%5.1f MiB)   -threads 2 %6.3f s (%5.1f MiB)   speed-up %4.2f (target >= %s: %s)\n",
      n, a / 1e6, m1 / 1024, b / 1e6, m2 / 1024, r, t, (r >= t ? "met" : "MISSED")
  }'
}

echo "list_bench: 16 inputs of 1 million rows, $reps runs each, medians; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
compare plain "$data/plain.list" 1.7
compare gzip "$data/gzip.list" 1.0
echo "300 gzip inputs of 3,000 rows:"
compare small "$data/small.list" 1.0
