#!/usr/bin/env bash
# The report page in a real browser with inputs whose names are made to break
# it: a scheme before a colon (a file and a folder so named), markup, quotes,
# an ampersand, a tab, URL delimiters. The report is written beside the
# results, so that every link is the bare name. page_links_test.js then
# checks that no dialog opens and that every link opens its file. Skips (77)
# as page_test.sh does.
# Usage: page_links_test.sh SOURCE_DIR PEAKLOOM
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
mkdir 'javascript:alert(2)' '<script>alert(3)<'
names=('javascript:alert(1)' 'javascript:alert(2)/in.tsv' '<script>alert(3)</script>.tsv'
       "\"q'&amp;.tsv" $'tab\there.tsv' 'a#b?c%d e.tsv')
: > list
for name in "${names[@]}"; do
  cp "$src/examples/dense_p001.tsv" "$name"
  printf '%s\n' "$name" >> list
done
"$bin" -list list -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8 -dots 1 -peak-limit 3 \
  -plot yes -bed yes -loci yes -qq yes -report . > run.log 2>&1 || { cat run.log; exit 1; }
CHROMIUM=$chromium node "$here/page_links_test.js" . list
