#!/usr/bin/env bash
# Reading a gene annotation: a synthetic GTF of GENCODE's human shape (62,000
# genes among about 3.4 million lines, gzip-compressed) loaded by peakloom
# itself (-genes with a tiny input: the annotation is read and indexed before
# the input, so the run's time is the loading's) against igzip -dc on the same
# file, and the run's peak memory; then peakloom_genesbench for what a
# peak's lookups cost. Medians of REPS runs, baseline and loader alternating so that a
# change of machine load hits both. The data is made by peakloom_gen --gtf
# from the build directory of the binary given and cached in bench/data.
# Usage: bash bench/genes_bench.sh [path/to/peakloom]    (REPS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
build=$(dirname "$bin")
reps=${REPS:-5}
data=$root/bench/data
gen=$build/peakloom_gen
loader=$build/peakloom_genesbench
gtf=$data/genes62k.gtf.gz

for tool in gzip igzip; do
  command -v $tool >/dev/null || { echo "genes_bench: $tool is needed (Debian package isal for igzip)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "genes_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] && cmake --build "$build" --target peakloom peakloom_gen peakloom_genesbench -j 2 > /dev/null ||
  { echo "genes_bench: cannot build peakloom_gen and peakloom_genesbench in $build" >&2; exit 1; }

# The data follows the generator: a rebuilt generator makes it again.
mkdir -p "$data"
if [ ! -s "$gtf" ] || [ "$gtf" -ot "$gen" ]; then
  echo "making $gtf (62000 genes) ..."
  "$gen" --gtf --genes 62000 --seed 1 | gzip -6 > "$gtf.tmp"
  mv "$gtf.tmp" "$gtf"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One peak's worth of rows on chromosome 1.
for ((i = 0; i < 20; i++)); do printf "chr1\t%d\t1e-%d\n" $((1000000 + 500 * i)) $((10 + i % 7)); done > "$work/tiny.tsv"
run=("$bin" -genes "$gtf" -file "$work/tiny.tsv" -out "$work/tiny.out" -chrcolumn 1 -lcolumn 2
     -pcolumn 3 -threads 1)

# Runs a command once and writes "microseconds peak_kib cpu_seconds" to
# $work/one. Standard output is discarded.
measure() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f "%M %U %S" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    echo "genes_bench: failed: $*" >&2
    cat "$work/err" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  tail -n 1 "$work/time" | awk -v us=$(( (t1 - t0) / 1000 )) '{ print us, $1, $2 + $3 }' > "$work/one"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "genes_bench: $reps runs each, medians; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
"${run[@]}" 2> "$work/summary" > /dev/null
printf "input: %s (%s bytes, %s lines uncompressed); %s\n" "$gtf" "$(stat -c %s "$gtf")" \
  "$(igzip -dc "$gtf" | wc -l)" "$(head -n 1 "$work/summary")"
cat "$gtf" > /dev/null  # warm the page cache for both sides
: > "$work/p" ; : > "$work/b" ; : > "$work/m" ; : > "$work/c" ; : > "$work/bc"
for ((i = 0; i < reps; i++)); do
  measure igzip -dc "$gtf"
  awk '{ print $1 }' "$work/one" >> "$work/b"
  awk '{ print $3 }' "$work/one" >> "$work/bc"
  measure "${run[@]}"
  awk '{ print $1 }' "$work/one" >> "$work/p"
  awk '{ print $2 }' "$work/one" >> "$work/m"
  awk '{ print $3 }' "$work/one" >> "$work/c"
done
awk -v p="$(median < "$work/p")" -v b="$(median < "$work/b")" -v c="$(median < "$work/c")" \
    -v bc="$(median < "$work/bc")" -v m="$(sort -n "$work/m" | tail -n 1)" 'BEGIN {
  r = p / b
  printf "genes  peakloom -genes %6.3f s (cpu %6.3f s)   igzip -dc %6.3f s (cpu %6.3f s)   ratio %5.2f (target <= 1.2: %s)   peak memory %5.1f MiB\n",
    p / 1e6, c, b / 1e6, bc, r, (r <= 1.2 ? "met" : "MISSED"), m / 1024
}'

# What a peak's lookups cost once the index is built: the nearest gene and the
# genes of 100 kb around random leads, all 62000 genes kept.
"$loader" "$gtf" --types all --lookups 1000000 2> "$work/lookups" > /dev/null
echo "lookups: $(tail -n 1 "$work/lookups")"
