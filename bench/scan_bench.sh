#!/usr/bin/env bash
# Scan speed at biobank scale, apart from the reading:
#  - dense polygenic files of 2, 4 and 8 million rows (3000 loci, 40% of the
#    null markers in short runs of small p-values): per file the largest batch
#    before and after thinning, the peak passes, the time of reading alone, the
#    time of the scan and their ratio (target on 8 million rows: <= 0.25);
#  - one all-significant batch (nothing thinned) of 125k, 250k, 500k and 1M
#    markers: the scan time of each and the ratio to the one before (target
#    <= 2.3 for every doubling);
#  - batches of 10k, 20k, 40k, 100k and 1M markers whose positions are out of
#    order or repeated (the rows of such a batch shuffled, one position for
#    all, ordered by p-value, sorted blocks in a random order): the scan time
#    of each and the time per peak pass, and their growth per doubling of the
#    batch (the passes depend on the order drawn, so the total can jump).
# Medians of REPS runs. The timing program, peakloom_scanbench, and the data
# generator, peakloom_gen, are built in the build directory of the binary given;
# the data is cached in bench/data.
# Usage: bash bench/scan_bench.sh [path/to/peakloom]    (REPS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
build=$(dirname "$bin")
reps=${REPS:-5}
data=$root/bench/data

[ -f "$build/CMakeCache.txt" ] || { echo "scan_bench: $build is no build directory" >&2; exit 1; }
cmake --build "$build" --target peakloom_scanbench peakloom_gen -j 2 > /dev/null ||
  { echo "scan_bench: cannot build peakloom_scanbench and peakloom_gen in $build" >&2; exit 1; }
scanbench=$build/peakloom_scanbench
gen=$build/peakloom_gen

# The data follows the generator: a rebuilt generator makes it again.
mkdir -p "$data"
for millions in 2 4 8; do
  tsv=$data/genpoly${millions}m.tsv
  if [ ! -s "$tsv" ] || [ "$tsv" -ot "$gen" ]; then
    echo "making $tsv ($millions million rows) ..."
    "$gen" --rows ${millions}000000 --loci 3000 --polygenic 0.4 --seed 1 --out "$tsv.tmp"
    mv "$tsv.tmp" "$tsv"
  fi
done

echo "scan_bench: $reps runs each, medians; $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- dense polygenic files: the scan against reading alone"
for millions in 2 4 8; do
  "$scanbench" file "$data/genpoly${millions}m.tsv" "$reps" | tee "$work/file"
done
awk '/scan \/ reading/ { r = $NF } END {
  printf "8 million rows: the scan adds %.0f%% to the reading (target <= 25%%: %s)\n", 100 * r, (r <= 0.25 ? "met" : "MISSED")
}' "$work/file"

echo "-- one all-significant batch, doubling"
"$scanbench" doubling "$reps" | tee "$work/doubling"
awk '/largest doubling ratio/ { r = $NF } END {
  printf "every doubling at most %.2fx the time (target <= 2.3: %s)\n", r, (r <= 2.3 ? "met" : "MISSED")
}' "$work/doubling"

echo "-- unsorted and repeated positions, growing"
"$scanbench" unsorted "$reps" | tee "$work/unsorted"
awk '/largest growth per doubling/ { r = $5; p = $NF } END {
  printf "unsorted and repeated positions: every doubling at most %.2fx the time, %.2fx the time per pass\n", r, p
}' "$work/unsorted"
