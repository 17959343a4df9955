#!/usr/bin/env bash
# Runs peakloom on the bundled examples (a list run) and says where the results are.
set -eu
bin=$1
"$bin" -list examples/inputs.txt -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8
echo "Results: examples/example.tsv.out, examples/dense_p001.tsv.out"
