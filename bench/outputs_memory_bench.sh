#!/usr/bin/env bash
# Peak memory of the files beside the results, against the run without them
# (GNU time's maximum resident set, the largest of REPS runs, the runs of each
# kind alternating):
# - a million chromosome labels with one row each, every row a locus
#   (p = 1e-9), at -threads 1: -loci yes (the README promises under 100 MB
#   more) and -loci yes -plot yes (under 200 MB more);
# - 100 peaks on one chromosome under N genes that each span it (BED), with
#   -genes: -plot yes against the same run without it, and the time it takes.
# The inputs are made with awk in a temporary folder.
# Usage: bash bench/outputs_memory_bench.sh [path/to/peakloom]    (REPS=3, GENES="25000 100000")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
reps=${REPS:-3}
genes=${GENES:-25000 100000}
[ -x /usr/bin/time ] || { echo "outputs_memory_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "c%07d\t%d\t1e-9\n", i, 1000 + i % 5000 }' \
  > "$work/labels.tsv"
# 100 towers of 25 -log10 p, 2.49 Mb apart on chromosome 1, over uniform noise.
awk 'BEGIN {
  srand(11); len = 249000000; print "CHR\tBP\tP"
  for (pos = 1000; pos < len; pos += 1000) {
    c = (int(pos / (len / 100)) + 0.5) * (len / 100); d = (pos - c) / 20000
    s = 25 * exp(-d * d)
    p = s > 0.5 ? 10 ^ (-s) * (0.2 + 0.8 * rand()) : 1e-6 + rand() * (1 - 1e-6)
    printf "1\t%d\t%.4g\n", pos, p
  }
}' > "$work/peaks.tsv"

# Runs a command once; prints "peak_kib seconds". Standard output is discarded.
measure() {
  if ! /usr/bin/time -f "%M %e" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    echo "outputs_memory_bench: failed: $*" >&2
    cat "$work/err" >&2
    exit 1
  fi
  tail -n 1 "$work/time"
}

echo "outputs_memory_bench: largest of $reps runs; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
labels=("$bin" -file "$work/labels.tsv" -out "$work/labels.out" -chrcolumn 1 -lcolumn 2 -pcolumn 3
        -threads 1)
: > "$work/none" ; : > "$work/loci" ; : > "$work/both"
for ((i = 0; i < reps; i++)); do
  measure "${labels[@]}" | awk '{ print $1 }' >> "$work/none"
  measure "${labels[@]}" -loci yes | awk '{ print $1 }' >> "$work/loci"
  measure "${labels[@]}" -loci yes -plot yes | awk '{ print $1 }' >> "$work/both"
done
awk -v n="$(sort -n "$work/none" | tail -n 1)" -v l="$(sort -n "$work/loci" | tail -n 1)" \
    -v b="$(sort -n "$work/both" | tail -n 1)" 'BEGIN {
  printf "labels  1M labels, a locus each: without %5.1f MiB; -loci yes %+6.1f MB (under 100: %s); -loci yes -plot yes %+6.1f MB (under 200: %s)\n",
    n / 1024, (l - n) * 1.024 / 1000, ((l - n) * 1.024 < 100000 ? "met" : "MISSED"),
    (b - n) * 1.024 / 1000, ((b - n) * 1.024 < 200000 ? "met" : "MISSED")
}'

for n in $genes; do
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "chr1\t0\t249000000\tGENE%07d\t0\t%s\n", i, (i % 2 ? "-" : "+") }' \
    > "$work/genes.bed"
  run=("$bin" -file "$work/peaks.tsv" -out "$work/peaks.out" -header yes -chrcolumn 1 -lcolumn 2
       -pcolumn 3 -genes "$work/genes.bed" -threads 1)
  : > "$work/plain" ; : > "$work/plot"
  for ((i = 0; i < reps; i++)); do
    measure "${run[@]}" >> "$work/plain"
    measure "${run[@]}" -plot yes >> "$work/plot"
  done
  awk -v n="$n" -v a="$(sort -n "$work/plain" | tail -n 1)" -v b="$(sort -n "$work/plot" | tail -n 1)" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    printf "panels  100 peaks under %7d genes spanning their chromosome: without -plot %7.1f MiB %6.2f s; -plot yes %7.1f MiB %6.2f s\n",
      n, x[1] / 1024, x[2], y[1] / 1024, y[2]
  }'
done
