#!/usr/bin/env bash
# Runs peakloom on the bundled example and says where the results are.
set -eu
bin=$1
in=examples/example.tsv
out=examples/example.tsv.out
"$bin" -file "$in" -out "$out" -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8
echo "Results: $out"
