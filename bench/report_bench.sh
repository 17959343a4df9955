#!/usr/bin/env bash
# The run report at scale: 5,000 results files of 20 peaks each (made here,
# peaks gathered around 2,000 shared places so that hotspots form) turned
# into a report with -report DIR -results LIST: the page's size (target
# < 20 MB) and the time it takes to open in headless Chromium (target < 5 s);
# and what -report adds to a list run of 300 small inputs (target <= 5 %),
# medians of REPS runs (5 by default).
# Usage: bash bench/report_bench.sh [path/to/peakloom]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
build=$(dirname "$bin")
gen=$build/peakloom_gen
reps=${REPS:-5}
data=$root/bench/data/report
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"

# 5,000 results files with their summary lines.
if [ ! -s "$data/results.list" ]; then
  echo "making 5,000 results files of 20 peaks ..."
  mkdir -p "$data/results"
  awk -v dir="$data/results" 'BEGIN {
    srand(7)
    header = "filename\tchrom\trange\tmax\tbestslope0\tbestslope\tmonot\tmultip\treps\tratio\tkolmo\trange\tcount\tspacing\tbalance\tskew\tvbal1\tvbal2\tmaxbyMean\tGQS"
    for (l = 0; l < 2000; ++l) { chrom[l] = 1 + int(rand() * 22); place[l] = 1000000 + int(rand() * 100000000) }
    for (k = 1; k <= 5000; ++k) {
      name = sprintf("trait%04d.tsv", k)
      out = dir "/" name ".out"
      print header > out
      for (p = 0; p < 20; ++p) {
        l = int(rand() * 2000)
        a = place[l] + int(rand() * 40000); b = a + 20000 + int(rand() * 80000)
        printf "%s\t%d\t%d-%d\t%.6g\t0.000123\t0.00456\t0.75\t0.02\t0\t%.6g\t1\t%d\t%d\t%d\t1.2\t0.9\t0.5\t0.6\t2.5\t%d\n",
          name, chrom[l], a, b, 5 + rand() * 40, 100 + rand() * 400, b - a, 40 + int(rand() * 100), 2000, 1 + int(rand() * 5) > out
      }
      close(out)
      printf "input=%s\trows=100000\tkept=5000\tpeaks=20\tstrongest_outside_peaks_chrom=3\tstrongest_outside_peaks_pos=123456\tstrongest_outside_peaks_p=1e-09\n", name > (out ".summary.tsv")
      close(out ".summary.tsv")
      print out > (dir "/../results.list.tmp")
    }
  }'
  mv "$data/results.list.tmp" "$data/results.list"
fi

t0=$(date +%s%N)
"$bin" -report "$work/big" -results "$data/results.list" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
t1=$(date +%s%N)
size=$(stat -c %s "$work/big/index.html")
echo "report of 5,000 inputs x 20 peaks: written in $(( (t1 - t0) / 1000000 )) ms;" \
  "index.html $(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }') MB (target < 20 MB: $([ "$size" -lt 20000000 ] && echo met || echo MISSED));" \
  "$(($(wc -l < "$work/big/hotspots.tsv") - 1)) hotspots"
chromium=${CHROMIUM:-$(command -v chromium || true)}
if [ -n "$chromium" ] && command -v node > /dev/null && [ -d "$root/tests/report/node_modules/puppeteer-core" ]; then
  : > "$work/open"
  for ((i = 0; i < 3; i++)); do
    CHROMIUM=$chromium node "$root/bench/report_open.js" "$work/big/index.html" | cut -d ' ' -f 1 >> "$work/open"
  done
  ms=$(sort -n "$work/open" | sed -n 2p)
  echo "opening it in headless Chromium: ${ms} ms, median of 3 (target < 5000 ms: $([ "$ms" -lt 5000 ] && echo met || echo MISSED))"
else
  echo "opening time not measured: needs chromium, node and tests/report/node_modules (npm ci)"
fi

# -report on a list run of 300 small inputs with peaks: summary statistics
# pre-filtered to p <= 0.001, as published files often are (about 2,000 rows
# and four peaks each, like examples/dense_p001.tsv).
small=$data/small_p001.tsv
if [ ! -x "$gen" ]; then cmake --build "$build" --target peakloom_gen -j 2 > /dev/null; fi
if [ ! -s "$small" ]; then
  "$gen" --rows 2000000 --loci 6 --seed 11 | awk -F'\t' 'NR == 1 || $8 <= 0.001' > "$small.tmp"
  mv "$small.tmp" "$small"
fi
mkdir -p "$data/small_p001"
: > "$work/small.list"
for k in $(seq 1 300); do
  [ -s "$data/small_p001/s$k.tsv" ] || cp "$small" "$data/small_p001/s$k.tsv"
  echo "$data/small_p001/s$k.tsv" >> "$work/small.list"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
run() {
  local t0 t1
  t0=$(date +%s%N)
  "$bin" -list "$work/small.list" -threads 2 -outdir "$work/out" -header yes -chrcolumn 1 -lcolumn 2 \
    -pcolumn 8 "$@" > /dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
mkdir -p "$work/out"
: > "$work/plain"; : > "$work/report"
for ((i = 0; i < reps; i++)); do
  run >> "$work/plain"
  run -report "$work/rep" >> "$work/report"
done
a=$(median < "$work/plain"); b=$(median < "$work/report")
awk -v a="$a" -v b="$b" 'BEGIN {
  o = (b - a) / a * 100
  printf "300 small inputs, -threads 2: %.3f s without -report, %.3f s with (%+.1f %%; target <= 5 %%: %s)\n",
    a / 1e6, b / 1e6, o, (o <= 5 ? "met" : "MISSED")
}'
