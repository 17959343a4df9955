#!/usr/bin/env bash
# The workflow with a sample sheet.
#   mixed:    inputs of different layouts (column names, numbers, comma and
#             blank separators, -log10 p without a header, two program
#             formats, two traits of one file under names of their own) in
#             one run: every results file byte for byte that of a single
#             peakloom run with the row's switches, all_peaks.tsv and
#             all_loci.tsv in the output folder, one job per set of switches;
#             results of different columns that only the inputs tell apart
#             stop the gathering.
#   refusals: sheets the workflow cannot honour, refused before any job.
# Usage: workflow_sheet_test.sh mixed|refusals SOURCE_DIR PEAKLOOM_BINARY
set -u
if ! command -v snakemake >/dev/null 2>&1; then
  echo "snakemake is not installed: the sample sheet test is skipped"
  exit 77
fi
mode=$1
src=$(realpath "$2")
bin=$(realpath "$3")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The sheet from lines of |-separated cells (tabs are hard to read here).
sheet() { printf '%s\n' "$@" | tr '|' '\t' >sheet.tsv; }
# smk [KEY=VALUE...] [-- SNAKEMAKE-OPTIONS...]: one --config holds them all.
smk() {
  local items=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    items+=("$1")
    shift
  done
  shift
  snakemake -s "$src/workflow/Snakefile" "$@" \
    --config sheet=sheet.tsv outdir=res peakloom="$bin" "${items[@]}"
}

if [ "$mode" = mixed ]; then
  mkdir -p "$tmp/run/data" && cd "$tmp/run" || exit 1
  sim=$src/tests/fixtures/source/sim.tsv
  formats=$src/tests/fixtures/formats
  cp "$sim" data/a.tsv
  cp "$sim" data/a2.tsv
  # Columns reordered, comma-separated.
  awk -F'\t' -v OFS=, '{ print $3, $8, $2, $1 }' "$src/examples/dense_p001.tsv" >data/b.csv
  # -log10 p, blank-separated, no header.
  awk -F'\t' 'NR > 1 { printf "%s %s %.6g\n", $2, $1, -log($8) / log(10) }' "$sim" >data/c.txt
  cp "$formats/step2_Y1.regenie" data/d.regenie
  cp "$formats/plink2.PHENO1.glm.linear" data/e.glm.linear
  # Two traits of one file.
  awk -F'\t' -v OFS='\t' '{ print $1, $2, $8, (NR == 1 ? "P2" : ($8 * 3 > 1 ? 1 : $8 * 3)) }' \
    "$sim" >data/traits.tsv
  sheet 'input|name|format|delim|chrcolumn|lcolumn|pcolumn|idcolumn|log10p|header|extra' \
    'data/a.tsv|||tab|CHR|BP|P|SNP||yes|-loci yes' \
    'data/b.csv|||comma|4|3|2|1||yes|-loci yes' \
    'data/c.txt|||space|2|1|3||yes|no|' \
    'data/d.regenie||regenie||||||||' \
    'data/a2.tsv|||tab|CHR|BP|P|SNP||yes|-loci yes' \
    'data/e.glm.linear||plink2||||||||' \
    'data/traits.tsv|trait1|||1|2|3||||-header yes' \
    'data/traits.tsv|trait2|||1|2|P2||||-header yes'
  # Each row's switches, as the sheet gives them, and its results name.
  rows=(
    'data/a.tsv|res/a.tsv.out|-delim tab -chrcolumn CHR -lcolumn BP -pcolumn P -idcolumn SNP -header yes -loci yes'
    'data/b.csv|res/b.csv.out|-delim comma -chrcolumn 4 -lcolumn 3 -pcolumn 2 -idcolumn 1 -header yes -loci yes'
    'data/c.txt|res/c.txt.out|-delim space -chrcolumn 2 -lcolumn 1 -pcolumn 3 -log10p yes'
    'data/d.regenie|res/d.regenie.out|-format regenie'
    'data/a2.tsv|res/a2.tsv.out|-delim tab -chrcolumn CHR -lcolumn BP -pcolumn P -idcolumn SNP -header yes -loci yes'
    'data/e.glm.linear|res/e.glm.linear.out|-format plink2'
    'data/traits.tsv|res/trait1.out|-chrcolumn 1 -lcolumn 2 -pcolumn 3 -header yes'
    'data/traits.tsv|res/trait2.out|-chrcolumn 1 -lcolumn 2 -pcolumn P2 -header yes'
  )
  # Rows of the same switches share a job (a.tsv and a2.tsv): 7 jobs.
  jobs=$(smk group_size=2 -- -n --cores 1 2>&1 | grep -c '^rule peakloom_')
  [ "$jobs" -eq 7 ] || fail "$jobs peakloom jobs for 8 rows, 2 of them of the same switches, not 7"

  mkdir -p "$tmp/ref"
  cp -r data "$tmp/ref/"
  if ! smk group_size=2 threads=2 -- --cores 2 >snakemake.log 2>&1; then
    fail "snakemake failed"
    tail -n 30 snakemake.log
  fi
  : >"$tmp/peaks"
  : >"$tmp/loci"
  for row in "${rows[@]}"; do
    IFS='|' read -r input out switches <<<"$row"
    read -ra words <<<"$switches"
    mkdir -p "$tmp/ref/res"
    (cd "$tmp/ref" && "$bin" -file "$input" -out "$out" "${words[@]}" >/dev/null 2>&1) ||
      fail "the single run of $input failed"
    cmp -s "$tmp/ref/$out" "$out" || fail "$out differs from a single run with its own switches"
    [ -s "$tmp/peaks" ] || head -n 1 "$out" >"$tmp/peaks"
    label=$input
    case $out in res/trait*) label=$(basename "$out" .out) ;; esac
    tail -n +2 "$tmp/ref/$out" | cut -f 2- | sed "s|^|$label\t|" >>"$tmp/peaks"
    if [[ $switches == *"-loci yes"* ]]; then
      cmp -s "$tmp/ref/$out.loci.tsv" "$out.loci.tsv" || fail "$out.loci.tsv differs"
      [ -s "$tmp/loci" ] || head -n 1 "$out.loci.tsv" | sed 's/^/filename\t/' >"$tmp/loci"
      tail -n +2 "$tmp/ref/$out.loci.tsv" | sed "s|^|$label\t|" >>"$tmp/loci"
    fi
  done
  cmp -s "$tmp/peaks" res/all_peaks.tsv ||
    fail "res/all_peaks.tsv is not the header and every row's peaks (named rows by name)"
  cmp -s "$tmp/loci" res/all_loci.tsv || fail "res/all_loci.tsv is not the header and the loci of the -loci rows"
  [ "$(wc -l <res/all_peaks.tsv)" -gt 10 ] || fail "too few peaks to compare"
  [ "$(wc -l <res/all_loci.tsv)" -gt 2 ] || fail "too few loci to compare"
  # Everything the workflow writes is in the output folder.
  [ ! -e results ] || fail "results/ written although outdir is set"
  extra=$(find . -newer sheet.tsv -type f -not -path './res/*' -not -path './.snakemake/*' \
    -not -name snakemake.log)
  [ -z "$extra" ] || fail "files outside the output folder: $extra"

  # Where only the input tells the lead column (plink2 writes P, or a
  # -log10 p column), a difference stops the gathering, naming both files.
  rm -rf res
  sheet 'input|format|delim|chrcolumn|lcolumn|pcolumn|log10p|extra' \
    'data/e.glm.linear|plink2||||||-lead yes' 'data/c.txt||space|2|1|3|yes|-lead yes'
  if out=$(smk -- --cores 1 2>&1); then
    fail "results with lead_p and lead_log10p gathered in one table"
  else
    grep -qF "res/c.txt.out and res/e.glm.linear.out have different columns" <<<"$out" ||
      fail "no message naming both files: $out"
    [ ! -e res/all_peaks.tsv ] || fail "res/all_peaks.tsv left after the failed gathering"
  fi
else
  # Config lines (may be empty), sheet lines, the message expected.
  refusals=(
    '|input|pvalue;data/a.tsv|1|Unknown column '"'"'pvalue'"'"' in sample sheet sheet.tsv'
    '|input|pcolumn;data/a.tsv|8;data/a.tsv|7|Results files collide: res/a.tsv.out (sheet.tsv, line 2, and sheet.tsv, line 3'
    '|input|name;data/a.tsv|x;data/b.tsv|x|Results files collide: res/x.out'
    '|input|extra;data/a.tsv|-dots 3 -out a.out|sheet.tsv, line 2: extra may not hold -out'
    '|input|extra;data/a.tsv|-threads 4|may not hold -threads'
    'extra="-outdir elsewhere"|input;data/a.tsv|`extra` may not hold -outdir'
    '|input|header;data/a.tsv|maybe|sheet.tsv, line 2: header must be yes or no, not maybe'
    '|input|name;data/a.tsv|sub/a|sheet.tsv, line 2: name sub/a must be a base name'
    '|input|extra;data/a.tsv|-lead yes;data/b.tsv|-lead yes -log10p yes|give results of different columns (lead_p and lead_log10p)'
    '|input|format|log10p|extra;data/a.tsv|||-lead yes;data/b.tsv|regenie|yes|-lead yes|(lead_p and lead_log10p)'
    '|input|extra;data/a.tsv|;data/b.tsv|-lead yes|sheet.tsv, line 2 and sheet.tsv, line 3 give results of different columns (-lead no and yes)'
    '|input|log10p|extra;data/a.tsv|no|-loci yes;data/b.tsv|yes|-loci yes|give loci of different columns (lead_p and lead_log10p): they cannot share one all_loci table'
    '|input;;|sample sheet sheet.tsv has no rows'
  )
  for case in "${refusals[@]}"; do
    IFS='|' read -r setting rest <<<"$case"
    message=${case##*|}
    lines=${rest%|*}
    dir=$tmp/refusal
    rm -rf "$dir"
    mkdir -p "$dir/data"
    cd "$dir" || exit 1
    : >data/a.tsv
    : >data/b.tsv
    IFS=';' read -ra sheet_lines <<<"$lines"
    sheet "${sheet_lines[@]}"
    out=$(smk ${setting:+"$setting"} -- -n --cores 1 2>&1) && fail "accepted: $lines"
    grep -qiF -- "$message" <<<"$out" || fail "no \"$message\" for $lines: $out"
    [ -z "$(find res -type f 2>/dev/null)" ] || fail "files written for $lines"
    cd "$tmp" || exit 1
  done
fi

[ "$failures" -eq 0 ] && echo "sample sheet test ($mode) passed"
[ "$failures" -eq 0 ]
