#!/usr/bin/env bash
# Renders an SVG file with a headless browser and checks that the picture is
# not blank: render_svg.sh SVGFILE [OUT.png]. Exit status 0 when the PNG
# decodes and shows content. CHROMIUM names the browser (default: chromium).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 SVGFILE [OUT.png]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
svg="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
png="${2:-${svg%.svg}.png}"
browser="${CHROMIUM:-chromium}"

# A browser shows an XML error as a page of its own, which is not blank:
# parse the file first.
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$svg" || {
  echo "$svg: not well-formed XML" >&2
  exit 1
}

# Window as large as the picture (width and height of the root element).
read -r width height < <(python3 - "$svg" <<'PY'
import re, sys
head = open(sys.argv[1], 'rb').read(4096).decode('utf-8', 'replace')
m = re.search(r'<svg\b[^>]*>', head)
def dim(name, default):
    v = re.search(r'\b' + name + r'="([0-9.]+)"', m.group(0)) if m else None
    return int(float(v.group(1)) + 0.999) if v else default
print(dim('width', 1200), dim('height', 900))
PY
)

profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
rm -f "$png"
timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --user-data-dir="$profile" --screenshot="$png" \
  --window-size="$width,$height" "file://$svg" >"$profile/browser.log" 2>&1 || {
  echo "browser failed:" >&2
  tail -n 20 "$profile/browser.log" >&2
  exit 1
}
if [ ! -s "$png" ]; then
  echo "no screenshot written" >&2
  tail -n 20 "$profile/browser.log" >&2
  exit 1
fi
python3 "$here/png_check.py" "$png"
