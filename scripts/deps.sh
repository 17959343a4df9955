#!/usr/bin/env bash
# Checks the Debian packages a make target needs and, on a Debian machine as
# root, installs the missing ones with apt-get (saying in one line per step
# what it installs and why); otherwise names the packages to install.
#
# Usage: deps.sh [build|test|bench|fuzz]   check and install (default: build)
#        deps.sh --list build|test|bench|fuzz   print the packages, one a line
#
# `build` is what compiling the tool takes, nothing more: `make build` and
# `make run` never install a browser or a workflow manager. `test` adds what
# the tests take; the steps marked optional only make a test skip when they
# cannot be installed, so their absence stops nothing.
set -u

# name|required (1) or optional (0)|packages|why, one line each
steps_build=(
  "build|1|g++ cmake make libisal-dev libzstd-dev zlib1g-dev libboost-math-dev libssl-dev|to compile peakloom: compiler, CMake, make, the ISA-L, zstd and zlib decoders, Boost.Math for the statistical distributions, OpenSSL for the report page's digests"
)
steps_test=(
  "${steps_build[@]}"
  "gtest|1|libgtest-dev gzip|the test program: GoogleTest, and gzip for the inputs some tests compress"
  "format|1|clang-format|make test checks that the sources are formatted"
  "render|0|chromium python3|the picture test renders the example's SVG in a headless browser"
  "workflow|0|snakemake|the workflow tests run the Snakemake workflow"
  "slurm|0|slurmctld slurmd slurm-client munge|the workflow_slurm test runs the workflow on a one-node SLURM cluster"
  "fuzz|0|clang libclang-rt-dev|make test's fuzzing step (clang with libFuzzer)"
)
steps_bench=(
  "${steps_build[@]}"
  "bench|1|gzip zstd isal tabix time|the benchmarks compress their data and time peakloom against gzip, zstd, igzip, bgzip"
)
steps_fuzz=(
  "${steps_build[@]}"
  "fuzz|1|clang libclang-rt-dev|make fuzz builds the fuzz targets with clang and libFuzzer"
)

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
target=${1:-build}
case $target in
  build) steps=("${steps_build[@]}") ;;
  test) steps=("${steps_test[@]}") ;;
  bench) steps=("${steps_bench[@]}") ;;
  fuzz) steps=("${steps_fuzz[@]}") ;;
  *)
    echo "deps.sh: unknown target $target (build, test, bench or fuzz)" >&2
    exit 2
    ;;
esac

if [ $list = 1 ]; then
  for step in "${steps[@]}"; do
    IFS='|' read -r _ _ packages _ <<<"$step"
    printf '%s\n' $packages
  done
  exit 0
fi

# The report page test drives Chromium through puppeteer-core, installed
# from the lockfile in tests/report with npm ci (it downloads no browser);
# only when missing, and only a note when Node or npm are not there.
node_step() {
  [ "$target" = test ] && [ -z "${PEAKLOOM_DEPS_NO_NODE:-}" ] || return 0
  local dir
  dir=$(cd "$(dirname "$0")/.." && pwd)/tests/report
  [ -d "$dir/node_modules/puppeteer-core" ] && return 0
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "Note: without node and npm the report page test is skipped" >&2
    return 0
  fi
  echo "Installing puppeteer-core (npm ci in tests/report): the report page test drives Chromium with it"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null) ||
    echo "Note: npm ci failed in $dir, so the report page test is skipped" >&2
}

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The build tools count when their command is there, whoever installed them;
# without dpkg the libraries are left to CMake's checks.
have() {
  case $1 in
    g++ | cmake | make) command -v "$1" >/dev/null 2>&1 ;;
    *) ! command -v dpkg-query >/dev/null 2>&1 || have_pkg "$1" ;;
  esac
}

# The missing packages of each step, in step order.
missing=()
for step in "${steps[@]}"; do
  IFS='|' read -r _ _ packages _ <<<"$step"
  absent=()
  for p in $packages; do
    have "$p" || absent+=("$p")
  done
  missing+=("${absent[*]}")
done
all_missing=$(printf '%s ' "${missing[@]}" | xargs)
if [ -z "$all_missing" ]; then
  node_step
  exit 0
fi

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || exit $?
  for i in "${!steps[@]}"; do
    [ -n "${missing[$i]}" ] || continue
    IFS='|' read -r _ required _ why <<<"${steps[$i]}"
    echo "Installing ${missing[$i]}: $why"
    # shellcheck disable=SC2086
    if ! apt-get install -y -qq --no-install-recommends ${missing[$i]} >/dev/null; then
      if [ "$required" = 1 ]; then
        echo "Could not install ${missing[$i]}" >&2
        exit 1
      fi
      echo "Note: could not install ${missing[$i]}, so that step is skipped: $why" >&2
    fi
  done
  node_step
  exit 0
fi

required_missing=()
for i in "${!steps[@]}"; do
  IFS='|' read -r _ required _ why <<<"${steps[$i]}"
  [ -n "${missing[$i]}" ] || continue
  if [ "$required" = 1 ]; then
    required_missing+=(${missing[$i]})
  else
    echo "Note: without ${missing[$i]} this step is skipped: $why (sudo apt-get install ${missing[$i]})" >&2
  fi
done
if [ ${#required_missing[@]} -gt 0 ]; then
  echo "Missing dependencies for make $target: ${required_missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${required_missing[*]}" >&2
  exit 1
fi
node_step
exit 0
