#!/usr/bin/env bash
# Runs every benchmark, bench/*_bench.sh, with the peakloom binary to time.
# Usage: bash bench/run.sh [path/to/peakloom]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/peakloom}")
status=0
for script in "$root"/bench/*_bench.sh; do
  echo "== $(basename "$script")"
  bash "$script" "$bin" || status=1
done
exit $status
