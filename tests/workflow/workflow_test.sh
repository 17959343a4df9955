#!/usr/bin/env bash
# The Snakemake workflow against one `peakloom -list` run over the same inputs:
# every results file byte for byte the same, and all_peaks.tsv the header once
# plus every results row in input order. Run locally, through generic cluster
# submission and through the SLURM profile (with stand-ins for sbatch and
# sacct), one input or several per job, results beside the inputs or in an
# output folder, inputs from a list file or a folder and pattern, the program
# from the config or found on PATH. Then a failing input fails its job, and
# settings the workflow cannot honour (as a list run would not) are refused
# before any job.
# Usage: workflow_test.sh SOURCE_DIR PEAKLOOM_BINARY
set -u
if ! command -v snakemake >/dev/null 2>&1; then
  echo "snakemake is not installed: the workflow test is skipped"
  exit 77
fi
src=$(realpath "$1")
bin=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
smk() { snakemake -s "$src/workflow/Snakefile" --configfile config.yaml "$@"; }

# Inputs with peaks (sim.tsv has one, dense_p001.tsv four), in sub-folders,
# one gzip-compressed, one with a blank in its name.
data=$tmp/data
mkdir -p "$data/sub" "$data/other"
cp "$src/tests/fixtures/source/sim.tsv" "$data/a.tsv"
cp "$src/examples/dense_p001.tsv" "$data/sub/b.tsv"
cp "$src/tests/fixtures/source/sim.tsv" "$data/sub/two words.tsv"
gzip -c "$src/tests/fixtures/source/sim.tsv" >"$data/other/c.tsv.gz"
cp "$src/examples/dense_p001.tsv" "$data/d.tsv"
switches=(-header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8)

# Stand-ins for SLURM's commands, to run the profile workflow/profiles/slurm:
# sbatch notes its arguments, runs the job script (its last argument) in the
# background and keeps how it ended for sacct.
slurm=$tmp/slurm
mkdir -p "$slurm/bin"
cat >"$slurm/bin/sbatch" <<'EOF'
#!/usr/bin/env bash
id=$(($(cat "$STUB_SLURM/count" 2>/dev/null || echo 100) + 1))
echo "$id" >"$STUB_SLURM/count"
echo "$*" >>"$STUB_SLURM/args"
log=/dev/null
for a in "$@"; do case $a in --output=*) log=${a#--output=} ;; esac; done
echo RUNNING >"$STUB_SLURM/$id"
(
  if bash "${@: -1}" >"${log//%j/$id}" 2>&1 </dev/null; then echo COMPLETED; else echo FAILED; fi >"$STUB_SLURM/$id.new"
  mv "$STUB_SLURM/$id.new" "$STUB_SLURM/$id"
) >/dev/null 2>&1 &
echo "$id"
EOF
cat >"$slurm/bin/sacct" <<'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = -j ] && id=$2; shift; done
cat "$STUB_SLURM/$id"
EOF
printf '#!/bin/sh\nexit 0\n' >"$slurm/bin/squeue"
cp "$slurm/bin/squeue" "$slurm/bin/scancel"
chmod +x "$slurm"/bin/*

# Writes the config of a run: the inputs (list file or folder), then KEY: VALUE lines.
write_config() {
  local dir=$1 inputs=$2
  shift 2
  {
    if [ "$inputs" = list ]; then
      echo "list: inputs.txt"
    else
      printf 'list: ""\nfolder: data\npattern: "**/*"\n'
    fi
    printf '%s\n' "$@"
    printf '%s\n' "$@" | grep -q '^peakloom:' || echo "peakloom: \"$bin\""
  } >"$dir/config.yaml"
}

# peakloom as `make install` leaves it, on PATH.
mkdir -p "$tmp/installed"
ln -s "$bin" "$tmp/installed/peakloom"

# run_case NAME MODE GROUP OUTDIR INPUTS [CONFIG-LINE]
#   MODE local (--cores 2), cluster (--cluster with local_submit.sh) or
#   profile (the SLURM profile, with the stand-ins);
#   INPUTS list (a list file, not in sorted order, one name with ./) or glob.
run_case() {
  local name=$1 mode=$2 group=$3 outdir=$4 inputs=$5 more=${6:-}
  local dir=$tmp/$name ref=$tmp/$name-ref
  mkdir -p "$dir/tmp" "$dir/jobs" "$ref"
  cp -r "$data" "$dir/data"
  cp -r "$data" "$ref/data"
  if [ "$inputs" = list ]; then
    printf '%s\n' data/sub/b.tsv data/a.tsv data/other/c.tsv.gz 'data/sub/two words.tsv' \
      ./data/d.tsv >"$dir/inputs.txt"
    cp "$dir/inputs.txt" "$ref/names.txt"
  else
    (cd "$dir" && find data -type f | LC_ALL=C sort) >"$ref/names.txt"
  fi
  write_config "$dir" "$inputs" "outdir: \"$outdir\"" "group_size: $group" \
    "threads: $((group > 1 ? 2 : 1))" "all_peaks: peaks/all.tsv" ${more:+"$more"}

  local -a outdir_switch=()
  if [ -n "$outdir" ]; then
    outdir_switch=(-outdir "$outdir")
    mkdir -p "$ref/$outdir"
  fi
  (cd "$ref" && "$bin" -list names.txt "${switches[@]}" "${outdir_switch[@]}" >/dev/null 2>&1) ||
    fail "$name: the reference peakloom -list run failed"

  # Snakemake polls cluster jobs every 10 s, every second under CI=true.
  local -a how=(--cores 2)
  case $mode in
    cluster)
      how=(--cluster "bash $src/tests/workflow/local_submit.sh $dir/jobs" --jobs 5 --latency-wait 5)
      ;;
    profile) how=(--profile "$src/workflow/profiles/slurm" --latency-wait 5) ;;
  esac
  if ! (cd "$dir" && CI=true TMPDIR=$dir/tmp PATH=$slurm/bin:$PATH:$tmp/installed STUB_SLURM=$slurm \
    smk "${how[@]}" >snakemake.log 2>&1); then
    fail "$name: snakemake failed"
    tail -n 40 "$dir/snakemake.log"
    cat "$dir"/jobs/*.log "$dir/${outdir:-results}"/slurm-logs/*.log 2>/dev/null | tail -n 40
    return
  fi

  local n rel expect=$dir/expect.tsv
  : >"$expect"
  while IFS= read -r n; do
    if [ -z "$outdir" ]; then rel=$n.out; else rel=$outdir/$(basename "$n").out; fi
    cmp -s "$ref/$rel" "$dir/$rel" || fail "$name: $rel differs from the peakloom -list run"
    [ -s "$expect" ] || head -n 1 "$ref/$rel" >"$expect"
    tail -n +2 "$ref/$rel" >>"$expect"
  done <"$ref/names.txt"
  # The combined table goes to the output folder, or to results/.
  cmp -s "$expect" "$dir/${outdir:-results}/peaks/all.tsv" ||
    fail "$name: ${outdir:-results}/peaks/all.tsv is not the header plus all rows"
  [ "$(wc -l <"$expect")" -gt 5 ] || fail "$name: the inputs gave too few peaks to compare"
  # The run report, made by the program from the results, beside the table.
  cmp -s "$expect" "$dir/${outdir:-results}/report/peaks.tsv" ||
    fail "$name: ${outdir:-results}/report/peaks.tsv is not the header plus all rows"
  grep -q '<canvas id="map"' "$dir/${outdir:-results}/report/index.html" ||
    fail "$name: no report page in ${outdir:-results}/report"
  # Nothing else written: no hidden partial results, no job list left behind
  # (beside each results file its summary line, for the report).
  local files want=15
  [ -z "$outdir" ] || want=5
  files=$(find "$dir/data" -type f | wc -l)
  [ "$files" -eq "$want" ] || fail "$name: $files files in data/, not $want"
  [ -z "$(ls -A "$dir/tmp")" ] || fail "$name: files left in TMPDIR: $(ls -A "$dir/tmp")"
}

run_case local-each-beside-glob local 1 "" glob "peakloom: build/peakloom"
run_case local-groups-outdir-list local 2 res/peaks list
run_case cluster-each-outdir-list cluster 1 res list
run_case cluster-groups-beside-glob cluster 3 "" glob
run_case slurm-profile profile 5 res list
grep -q -- "--cpus-per-task=2 --mem=1000 --time=60" "$slurm/args" ||
  fail "the profile's sbatch line lacks the job's threads, mem_mb or runtime: $(cat "$slurm/args")"

# With the results beside the inputs a folder pattern of `*` matches them:
# they are no inputs of a second run, which has nothing to do.
(cd "$tmp/local-each-beside-glob" && PATH=$PATH:$tmp/installed smk -n --cores 1 2>&1 |
  grep -q "Nothing to be done") ||
  fail "a second run over the same folder finds work"

# A failing input fails its job (and only its job): a cut-short gzip file.
dir=$tmp/failing
mkdir -p "$dir"
cp -r "$data" "$dir/data"
gzip -c "$data/a.tsv" | head -c 3000 >"$dir/data/cut.tsv.gz"
printf '%s\n' data/a.tsv data/cut.tsv.gz data/d.tsv >"$dir/inputs.txt"
write_config "$dir" list "group_size: 2" "all_peaks: peaks/all.tsv"
if (cd "$dir" && smk --cores 2 --keep-going >snakemake.log 2>&1); then
  fail "a run with a cut-short input succeeded"
else
  grep -q "Cannot read input file data/cut.tsv.gz" "$dir/snakemake.log" ||
    fail "the failing job does not show peakloom's message"
  for f in data/a.tsv.out data/cut.tsv.gz.out results/peaks/all.tsv; do
    [ ! -e "$dir/$f" ] || fail "$f is left after its job failed"
  done
  [ -e "$dir/data/d.tsv.out" ] || fail "the job after the failing one left no results"
fi

# Settings refused before any job: config lines, list file, expected message.
refusals=(
  'outdir: res|data/a.tsv data/sub/a.tsv|Results files collide: res/a.tsv.out'
  'outdir: ""|data/a.tsv data/a.tsv.out|Results file data/a.tsv.out would overwrite an input file'
  'extra: "-dots 3 -outdir elsewhere"|data/a.tsv|may not hold -outdir'
  'peakloom: no/such/peakloom|data/a.tsv|peakloom not found at no/such/peakloom'
  'peakloom: build/peakloom|data/a.tsv|peakloom not found at build/peakloom nor on PATH'
)
dir=$tmp/refusals
for case in "${refusals[@]}"; do
  IFS='|' read -r setting names message <<<"$case"
  rm -rf "$dir"
  mkdir -p "$dir/data/sub"
  read -ra list <<<"$names"
  for n in "${list[@]}"; do : >"$dir/$n"; done
  printf '%s\n' "${list[@]}" >"$dir/inputs.txt"
  write_config "$dir" list "$setting"
  # No peakloom on PATH but the one in the config (snakemake's own folder kept).
  out=$(cd "$dir" && PATH=$(dirname "$(command -v snakemake)"):/usr/bin:/bin smk -n --cores 1 2>&1) &&
    fail "accepted: $setting with $names"
  grep -qF "$message" <<<"$out" || fail "no \"$message\" for $setting with $names: $out"
done

[ "$failures" -eq 0 ] && echo "workflow test passed"
[ "$failures" -eq 0 ]
