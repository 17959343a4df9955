#!/usr/bin/env bash
# The workflow on a real scheduler: a one-node SLURM cluster started on this
# machine (its own slurm.conf and munge key in a temporary folder, no
# accounting), the workflow submitted through workflow/profiles/slurm as the
# README tells users (partition and account given through --config), and the
# results and all_peaks.tsv compared byte for byte with one `peakloom -list`
# run. The daemons are stopped and their files removed whatever happens;
# where they cannot start, one line says why and the test is skipped.
# Usage: workflow_slurm_test.sh SOURCE_DIR PEAKLOOM_BINARY
set -u
skip() {
  echo "workflow_slurm skipped: $*"
  exit 77
}
command -v snakemake >/dev/null 2>&1 || skip "snakemake is not installed"
for c in munged slurmctld slurmd sbatch squeue scancel sinfo; do
  command -v $c >/dev/null 2>&1 ||
    skip "$c not found (Debian packages slurmctld, slurmd, slurm-client, munge)"
done
command -v python3 >/dev/null 2>&1 || skip "python3 not found"
src=$(realpath "$1")
bin=$(realpath "$2")

tmp=$(mktemp -d)
chmod 700 "$tmp"
export SLURM_CONF=$tmp/slurm.conf
stop_pid() {  # the daemon whose pid file is $1, and wait for it to go
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null
}
cleanup() {
  scancel --partition=peakloomtest >/dev/null 2>&1
  stop_pid "$tmp/slurmd.pid"
  stop_pid "$tmp/slurmctld.pid"
  stop_pid "$tmp/munged.pid"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# The reason a daemon gave, in one line.
why() { grep -hiE 'error|fatal' "$@" 2>/dev/null | tail -n 1 | sed 's/^\[[^]]*\] *//'; }

# munge with a key of its own, on its own socket.
head -c 1024 /dev/urandom >"$tmp/munge.key"
chmod 600 "$tmp/munge.key"
munged --force --socket="$tmp/munge.socket" --key-file="$tmp/munge.key" \
  --log-file="$tmp/munged.log" --pid-file="$tmp/munged.pid" --seed-file="$tmp/munged.seed" \
  >"$tmp/munged.out" 2>&1 ||
  skip "munged cannot start: $(tail -n 1 "$tmp/munged.out")"

# One node with this machine's CPUs and memory, one partition.
node=$(slurmd -C 2>/dev/null | head -n 1)
name=$(sed -n 's/.*NodeName=\([^ ]*\).*/\1/p' <<<"$node")
cpus=$(sed -n 's/.* CPUs=\([0-9]*\).*/\1/p' <<<"$node")
memory=$(sed -n 's/.* RealMemory=\([0-9]*\).*/\1/p' <<<"$node")
[ -n "$name" ] && [ -n "$cpus" ] && [ -n "$memory" ] ||
  skip "slurmd -C does not describe this machine: $node"
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
user=$(id -un)
mkdir -p "$tmp/state" "$tmp/spool"
cat >"$SLURM_CONF" <<EOF
ClusterName=peakloomtest
SlurmctldHost=$name(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$tmp/munge.socket
CredType=cred/munge
SlurmUser=$user
SlurmdUser=$user
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
NodeName=$name NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=peakloomtest Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -f "$SLURM_CONF" >"$tmp/slurmctld.out" 2>&1 ||
  skip "slurmctld cannot start: $(why "$tmp/slurmctld.out" "$tmp/slurmctld.log")"
slurmd -f "$SLURM_CONF" >"$tmp/slurmd.out" 2>&1 ||
  skip "slurmd cannot start: $(why "$tmp/slurmd.out" "$tmp/slurmd.log")"
state=
for _ in $(seq 60); do
  state=$(sinfo -h -o %T 2>/dev/null | head -n 1)
  [ "$state" = idle ] && break
  sleep 0.5
done
[ "$state" = idle ] ||
  skip "the node does not come up (${state:-no answer}): $(why "$tmp"/slurm*.log)"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Inputs with peaks, one compressed, one with a blank in its name.
run=$tmp/run
ref=$tmp/ref
mkdir -p "$run/data/sub" "$ref"
cp "$src/tests/fixtures/source/sim.tsv" "$run/data/a.tsv"
cp "$src/examples/dense_p001.tsv" "$run/data/sub/b.tsv"
gzip -c "$src/tests/fixtures/source/sim.tsv" >"$run/data/c.tsv.gz"
cp "$src/examples/dense_p001.tsv" "$run/data/two words.tsv"
printf '%s\n' data/sub/b.tsv data/a.tsv data/c.tsv.gz 'data/two words.tsv' >"$run/inputs.txt"
cp -r "$run/data" "$run/inputs.txt" "$ref/"
mkdir -p "$ref/peaks"
(cd "$ref" && "$bin" -list inputs.txt -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8 \
  -outdir peaks >/dev/null 2>&1) || fail "the reference peakloom -list run failed"

# As the README has it, with this cluster's partition and account, and the
# program of this build. Snakemake polls the jobs every second under CI.
if ! (cd "$run" && CI=true timeout 600 snakemake -s "$src/workflow/Snakefile" \
  --profile "$src/workflow/profiles/slurm" \
  --config list=inputs.txt outdir=peaks peakloom="$bin" \
  slurm_partition=peakloomtest slurm_account=peakloomtest >snakemake.log 2>&1); then
  fail "snakemake failed"
  tail -n 30 "$run/snakemake.log"
  tail -n 20 "$run"/peaks/slurm-logs/*.log "$tmp/slurmctld.log" 2>/dev/null
fi

expect=$tmp/expect.tsv
: >"$expect"
while IFS= read -r n; do
  out=peaks/$(basename "$n").out
  cmp -s "$ref/$out" "$run/$out" || fail "$out differs from the peakloom -list run"
  [ -s "$expect" ] || head -n 1 "$ref/$out" >"$expect"
  tail -n +2 "$ref/$out" >>"$expect"
done <"$run/inputs.txt"
cmp -s "$expect" "$run/peaks/all_peaks.tsv" || fail "peaks/all_peaks.tsv is not the header plus all rows"
[ "$(wc -l <"$expect")" -gt 5 ] || fail "the inputs gave too few peaks to compare"

# The jobs ran through SLURM, one per input, asking for the partition and
# account of the config, and left their logs in the output folder.
jobs=$(squeue --states=all -h -o '%j|%P|%a|%T' | grep -c '^peakloom_[0-9]*_[0-9a-f]*|peakloomtest|peakloomtest|COMPLETED$')
[ "$jobs" -eq 4 ] || fail "$jobs completed SLURM jobs of the partition and account, not 4: $(squeue --states=all -h -o '%j|%P|%a|%T')"
logs=$(find "$run/peaks/slurm-logs" -name 'peakloom_*.log' 2>/dev/null | wc -l)
[ "$logs" -eq 4 ] || fail "$logs job logs in peaks/slurm-logs, not 4"

[ "$failures" -eq 0 ] && echo "workflow_slurm passed: $(sinfo -V), $(snakemake --version | sed 's/^/Snakemake /')"
[ "$failures" -eq 0 ]
