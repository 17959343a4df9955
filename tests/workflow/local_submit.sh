#!/usr/bin/env bash
# Stands in for a cluster's submit command in the workflow test:
#   snakemake --cluster "bash local_submit.sh LOGDIR"
# runs the job script snakemake adds as the last argument in the background,
# its output in LOGDIR, and prints a job id as sbatch --parsable would.
set -eu
logdir=$1
jobscript=$2
bash "$jobscript" >"$logdir/$(basename "$jobscript").log" 2>&1 </dev/null &
echo $!
