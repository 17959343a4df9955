#!/usr/bin/env bash
# A label per row: one million chromosome labels with one row each, read at
# -threads 1, 2, 4, 8 and the processors' count. Every row is a batch of its
# own, so the reading threads hand over a batch per row: more threads must
# never be slower than one, and each reading thread must stay within the
# memory the README gives (130 MiB). Medians of REPS runs of each thread
# count, the counts taken in turn so that a change of machine load hits all.
# Usage: bash bench/labels_bench.sh [path/to/peakloom]    (REPS=5 by default)
# With BEFORE=path/to/another/peakloom (an earlier build), that binary is
# timed too, in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
reps=${REPS:-5}
before=${BEFORE:+$(realpath "$BEFORE")}
data=$root/bench/data
tsv=$data/labels1m.tsv

[ -x /usr/bin/time ] || { echo "labels_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
[ -x "$bin" ] || { echo "labels_bench: no binary at $bin" >&2; exit 1; }
mkdir -p "$data"
if [ ! -s "$tsv" ]; then
  echo "making $tsv (one million labels, a row each) ..."
  awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "L%d\t%d\t1e-6\n", i, 1000 + i }' > "$tsv.tmp"
  mv "$tsv.tmp" "$tsv"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat "$tsv" > /dev/null  # in the page cache for every run

# Runs binary $1 at $2 threads once; appends "seconds peak_kib" to $work/$3.
measure() {
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$1" -file "$tsv" -chrcolumn 1 -lcolumn 2 \
    -pcolumn 3 -out "$work/x.out" -threads "$2" > /dev/null 2> "$work/err"; then
    echo "labels_bench: failed: $1 -threads $2" >&2
    cat "$work/err" >&2
    exit 1
  fi
  tail -n 1 "$work/time" >> "$work/$3"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

counts="1 2 4 8 $(nproc)"
for ((i = 0; i < reps; i++)); do
  for t in $counts; do
    measure "$bin" "$t" "p$t"
    [ -z "$before" ] || measure "$before" "$t" "b$t"
  done
done

echo "labels_bench: $reps runs each, medians; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
one=$(awk '{ print $1 }' "$work/p1" | median)
for t in $counts; do
  s=$(awk '{ print $1 }' "$work/p$t" | median)
  m=$(awk '{ print $2 }' "$work/p$t" | sort -n | tail -n 1)
  awk -v t="$t" -v s="$s" -v one="$one" -v m="$m" 'BEGIN {
    per = m / 1024 / t
    printf "labels -threads %-3s %6.3f s (%s one thread)   peak memory %6.1f MiB, %5.1f MiB a thread (%s)\n",
      t, s, (s <= one * 1.05 ? "not slower than" : "SLOWER than"), m / 1024, per,
      (per <= 130 ? "within 130" : "OVER 130")
  }'
  if [ -n "$before" ]; then
    awk -v t="$t" -v s="$(awk '{ print $1 }' "$work/b$t" | median)" \
      -v m="$(awk '{ print $2 }' "$work/b$t" | sort -n | tail -n 1)" 'BEGIN {
      printf "       before %-3s %6.3f s                              peak memory %6.1f MiB\n", t, s, m / 1024
    }'
  fi
done
