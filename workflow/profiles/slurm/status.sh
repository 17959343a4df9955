#!/usr/bin/env bash
# Snakemake 7 --cluster-status: prints running, success or failed for a
# SLURM job id (as sbatch --parsable printed it, maybe "ID;CLUSTER").
id=${1%%;*}
state=
for _ in 1 2 3; do
  state=$(sacct -j "$id" -X -n -P -o State 2>/dev/null | head -n 1)
  # A job just submitted may not be in the accounting yet, and a cluster
  # without accounting has none: ask the controller, which keeps ended jobs
  # for a while (MinJobAge).
  [ -n "$state" ] || state=$(squeue -j "$id" -h -o %T --states=all 2>/dev/null | head -n 1)
  [ -n "$state" ] && break
  sleep 2
done
case ${state%% *} in # "CANCELLED by 1234"
  COMPLETED) echo success ;;
  "" | PENDING | CONFIGURING | RUNNING | COMPLETING | SUSPENDED | REQUEUED | RESIZING | STAGE_OUT | SIGNALING) echo running ;;
  *) echo failed ;; # FAILED, TIMEOUT, OUT_OF_MEMORY, CANCELLED, NODE_FAIL, PREEMPTED, ...
esac
