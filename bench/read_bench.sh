#!/usr/bin/env bash
# Reading speed at biobank scale: a whole peakloom run on a 10-million-row file,
# plain, gzip and zstd, against the plain tools on the same file (wc -l,
# gzip -dc, zstd -dc), and the peak memory of each run. Medians of REPS runs,
# baseline and peakloom alternating so that a change of machine load hits both.
# The data is made by peakloom_gen from the build directory of the binary given
# and cached in bench/data.
# Usage: bash bench/read_bench.sh [path/to/peakloom]    (REPS=5 by default)
# With BEFORE=path/to/another/peakloom (an earlier build), that binary is
# timed too, in the same runs and against the same baselines, for a
# before/after comparison of the reading.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
build=$(dirname "$bin")
reps=${REPS:-5}
before=${BEFORE:+$(realpath "$BEFORE")}
data=$root/bench/data
gen=$build/peakloom_gen
tsv=$data/gen10m.tsv

for tool in gzip zstd wc igzip bgzip; do
  command -v $tool >/dev/null || { echo "read_bench: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "read_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
[ -x "$bin" ] || { echo "read_bench: no binary at $bin" >&2; exit 1; }
if [ ! -x "$gen" ]; then
  [ -f "$build/CMakeCache.txt" ] && cmake --build "$build" --target peakloom_gen -j 2 > /dev/null ||
    { echo "read_bench: cannot build peakloom_gen in $build" >&2; exit 1; }
fi

# The data follows the generator: a rebuilt generator makes it again.
mkdir -p "$data"
if [ ! -s "$tsv" ] || [ "$tsv" -ot "$gen" ]; then
  echo "making $tsv (10 million rows) ..."
  "$gen" --rows 10000000 --loci 60 --polygenic 0.02 --tiny 2 --seed 1 --out "$tsv.tmp"
  mv "$tsv.tmp" "$tsv"
fi
if [ ! -s "$tsv.gz" ] || [ "$tsv.gz" -ot "$tsv" ]; then
  echo "making $tsv.gz ..."
  gzip -6 -c "$tsv" > "$tsv.gz.tmp" && mv "$tsv.gz.tmp" "$tsv.gz"
fi
if [ ! -s "$tsv.bgz" ] || [ "$tsv.bgz" -ot "$tsv" ]; then
  echo "making $tsv.bgz ..."
  bgzip -@ 2 -c "$tsv" > "$tsv.bgz.tmp" && mv "$tsv.bgz.tmp" "$tsv.bgz"
fi
if [ ! -s "$tsv.zst" ] || [ "$tsv.zst" -ot "$tsv" ]; then
  echo "making $tsv.zst ..."
  zstd -q -c "$tsv" > "$tsv.zst.tmp" && mv "$tsv.zst.tmp" "$tsv.zst"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command once and writes "microseconds peak_kib cpu_seconds" to
# $work/one.
# Standard output is discarded.
measure() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f "%M %U %S" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    echo "read_bench: failed: $*" >&2
    cat "$work/err" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  tail -n 1 "$work/time" | awk -v us=$(( (t1 - t0) / 1000 )) '{ print us, $1, $2 + $3 }' > "$work/one"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME FILE TARGET BASELINE...: median times of peakloom on FILE and of
# the baseline command, their ratio, and peakloom's largest peak memory.
compare() {
  local name=$1 file=$2 target=$3
  shift 3
  cat "$file" > /dev/null  # warm the page cache for both sides
  : > "$work/p" ; : > "$work/b" ; : > "$work/m" ; : > "$work/c" ; : > "$work/e"
  for ((i = 0; i < reps; i++)); do
    measure "$@"
    awk '{ print $1 }' "$work/one" >> "$work/b"
    measure "$bin" -file "$file" -out "$work/x.out" -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8
    awk '{ print $1 }' "$work/one" >> "$work/p"
    awk '{ print $2 }' "$work/one" >> "$work/m"
    awk '{ print $3 }' "$work/one" >> "$work/c"
    if [ -n "$before" ]; then
      measure "$before" -file "$file" -out "$work/x.out" -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8
      awk '{ print $1 }' "$work/one" >> "$work/e"
    fi
  done
  local p b m c
  p=$(median < "$work/p")
  c=$(median < "$work/c")
  b=$(median < "$work/b")
  m=$(sort -n "$work/m" | tail -n 1)
  local base="$1 $2"
  [ "$1" = bgzip ] && base="bgzip -@2"
  awk -v n="$name" -v p="$p" -v b="$b" -v m="$m" -v c="$c" -v t="$target" -v base="$base" 'BEGIN {
    r = p / b
    verdict = (t == "-") ? "no target" : ("target <= " t ": " (r <= t ? "met" : "MISSED"))
    printf "%-6s peakloom %6.3f s (cpu %6.3f s)   %-9s %6.3f s   ratio %5.2f (%s)   peak memory %5.1f MiB (%s)\n",
      n, p / 1e6, c, base, b / 1e6, r, verdict, m / 1024, (m < 64 * 1024 ? "under 64" : "OVER 64")
  }'
  if [ -n "$before" ]; then
    awk -v n="$name" -v e="$(median < "$work/e")" -v b="$b" -v base="$base" 'BEGIN {
      printf "%-6s before   %6.3f s                %-9s %6.3f s   ratio %5.2f\n", n, e / 1e6, base, b / 1e6, e / b
    }'
  fi
}

echo "read_bench: $reps runs each, medians; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf "input: %s (%s bytes), .gz %s bytes, .bgz %s bytes, .zst %s bytes; peakloom with -threads %s\n" \
  "$tsv" "$(stat -c %s "$tsv")" "$(stat -c %s "$tsv.gz")" "$(stat -c %s "$tsv.bgz")" \
  "$(stat -c %s "$tsv.zst")" "$(nproc)"
compare plain "$tsv" 3 wc -l "$tsv"
compare bgzip "$tsv.bgz" 0.8 igzip -dc "$tsv.bgz"
compare bgzip "$tsv.bgz" - bgzip -dc -@ 2 "$tsv.bgz"
compare gzip "$tsv.gz" 0.5 gzip -dc "$tsv.gz"
compare zstd "$tsv.zst" 1.5 zstd -dc "$tsv.zst"

# The outputs beside the table (-plot yes -lead yes -bed yes) against the
# table alone, on the plain file: the share of time they add, and the size
# of the picture.
outputs() {
  local args=(-file "$tsv" -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8)
  : > "$work/a" ; : > "$work/o"
  for ((i = 0; i < reps; i++)); do
    measure "$bin" "${args[@]}" -out "$work/a.out"
    awk '{ print $1 }' "$work/one" >> "$work/a"
    measure "$bin" "${args[@]}" -out "$work/o.out" -plot yes -lead yes -bed yes -idcolumn 3
    awk '{ print $1 }' "$work/one" >> "$work/o"
  done
  local a o
  a=$(median < "$work/a")
  o=$(median < "$work/o")
  awk -v a="$a" -v o="$o" -v svg="$(stat -c %s "$work/o.out.svg")" 'BEGIN {
    r = o / a - 1
    printf "outputs: table alone %6.3f s, with -plot -lead -bed %6.3f s: %+.1f%% (target <= 10%%: %s); picture %.2f MB\n",
      a / 1e6, o / 1e6, 100 * r, (r <= 0.10 ? "met" : "MISSED"), svg / 1e6
  }'
}
outputs

# -qq yes against the same run without it, on the plain file: every p-value
# above -inlimit is converted and tallied. Wall and CPU time (medians), their
# ratios, and the peak memory of the -qq runs.
qq() {
  local args=(-file "$tsv" -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8)
  : > "$work/a" ; : > "$work/ac" ; : > "$work/q" ; : > "$work/qc" ; : > "$work/qm"
  for ((i = 0; i < reps; i++)); do
    measure "$bin" "${args[@]}" -out "$work/a.out"
    awk '{ print $1 }' "$work/one" >> "$work/a"
    awk '{ print $3 }' "$work/one" >> "$work/ac"
    measure "$bin" "${args[@]}" -out "$work/q.out" -qq yes
    awk '{ print $1 }' "$work/one" >> "$work/q"
    awk '{ print $3 }' "$work/one" >> "$work/qc"
    awk '{ print $2 }' "$work/one" >> "$work/qm"
  done
  local a ac q qc qm
  a=$(median < "$work/a")
  ac=$(median < "$work/ac")
  q=$(median < "$work/q")
  qc=$(median < "$work/qc")
  qm=$(sort -n "$work/qm" | tail -n 1)
  awk -v a="$a" -v ac="$ac" -v q="$q" -v qc="$qc" -v m="$qm" \
      -v svg="$(stat -c %s "$work/q.out.qq.svg")" 'BEGIN {
    r = q / a
    printf "qq: without %6.3f s (cpu %6.3f s), with -qq yes %6.3f s (cpu %6.3f s): ratio %4.2f, cpu %4.2f (target <= 1.3: %s); peak memory %5.1f MiB; QQ picture %.0f kB\n",
      a / 1e6, ac, q / 1e6, qc, r, qc / ac, (r <= 1.3 ? "met" : "MISSED"), m / 1024, svg / 1e3
  }'
}
qq

# The rows kept at p <= 0.001 against an independent count. Some awks do not
# read text below the double range (1e-400) as a number: any p-value with a
# three-digit negative exponent counts as kept, and the ones below the smallest
# normal double (2.2250738585072014e-308) are told apart by exponent and
# mantissa.
if [ -f "$build/CMakeCache.txt" ] &&
   cmake --build "$build" --target peakloom_scanbench -j 2 > /dev/null 2>&1; then
  kept=$("$build/peakloom_scanbench" file "$tsv" 1 | sed -n 's/.*, \([0-9]*\) markers kept by the reader.*/\1/p')
  counted=$(awk -F'\t' 'NR > 1 && ($8 <= 0.001 || $8 ~ /e-[0-9][0-9][0-9]$/)' "$tsv" | wc -l)
  tiny=$(awk -F'\t' 'NR > 1 && $8 ~ /e-[0-9][0-9][0-9]$/ {
           split($8, part, "e-"); e = part[2] + 0; m = part[1] + 0
           if (e > 308 || (e == 308 && m < 2.2250738585072014)) n++
         } END { print n + 0 }' "$tsv")
  printf "rows kept at p <= 0.001: peakloom %s, awk %s (%s), %s of them below the double range\n" \
    "$kept" "$counted" "$([ "$kept" = "$counted" ] && echo same || echo DIFFERENT)" "$tiny"
fi
