#!/usr/bin/env bash
# The report page in a real browser: makes a report of a few inputs with
# peakloom and hands it to page_test.js. Skips (77) without Node, Chromium
# or the driver (scripts/deps.sh test installs them).
# Usage: page_test.sh SOURCE_DIR PEAKLOOM
set -euo pipefail
src=$1
bin=$2
here=$src/tests/report
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if ! command -v node >/dev/null; then echo "note: node not found, the report page test is skipped"; exit 77; fi
if [ -z "$chromium" ]; then echo "note: chromium not found, the report page test is skipped"; exit 77; fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "note: puppeteer-core not installed (npm ci in tests/report), the report page test is skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Three inputs that peak together on chromosome 1, apart elsewhere; c writes
# its labels with chr.
cp "$src/examples/dense_p001.tsv" a.tsv
awk 'BEGIN { OFS = "\t" } NR == 1 || $1 != 2' a.tsv > b.tsv
awk 'BEGIN { OFS = "\t" } NR == 1 { print; next } $1 != 1 { $1 = "chr" $1; print }' a.tsv > c.tsv
printf '%s\n' a.tsv b.tsv c.tsv > list
"$bin" -list list -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8 -dots 1 -peak-limit 3 \
  -plot yes -report report > run.log 2>&1 || { cat run.log; exit 1; }
for f in peaks.tsv hotspots.tsv; do echo "$f: $(($(wc -l < report/$f) - 1)) rows"; done
CHROMIUM=$chromium node "$here/page_test.js" report "$work/shot.png"
if command -v python3 >/dev/null; then python3 "$src/tests/render/png_check.py" "$work/shot.png"; fi
[ -n "${KEEP_SHOT:-}" ] && cp "$work/shot.png" "$KEEP_SHOT"
exit 0
