#!/usr/bin/env bash
# scripts/deps.sh installs per make target what that target needs: the build
# list holds the compiler and the libraries and no browser, workflow manager
# or test tool; a machine that has everything gets no apt-get call at all
# (not even update); one without root gets the packages named. apt-get,
# dpkg-query and id are stand-ins here: nothing is installed.
# Usage: deps_test.sh SOURCE_DIR
set -u
deps=$1/scripts/deps.sh
# The npm step of the test target is left to the real runs.
export PEAKLOOM_DEPS_NO_NODE=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() {
  echo "FAIL $*"
  fail=1
}

build_needs="g++ cmake make libisal-dev libzstd-dev zlib1g-dev libboost-math-dev libssl-dev"
test_only="libgtest-dev clang-format chromium snakemake slurmctld slurmd slurm-client munge clang libclang-rt-dev"

# The lists: build holds exactly the build's packages; test adds the test tools.
build_list=$(bash "$deps" --list build | xargs)
[ "$build_list" = "$build_needs" ] || bad "--list build is '$build_list', not '$build_needs'"
test_list=" $(bash "$deps" --list test | xargs) "
for p in $build_needs $test_only; do
  [[ $test_list == *" $p "* ]] || bad "--list test lacks $p"
done
for t in bench fuzz; do
  for p in $build_needs; do
    bash "$deps" --list $t | grep -qx -- "$p" || bad "--list $t lacks $p"
  done
done
bash "$deps" --list nothing >/dev/null 2>&1 && bad "an unknown target is accepted"

# Stand-ins: dpkg-query knows the packages of $INSTALLED ("all": every one),
# id says $UID_IS, apt-get notes its arguments.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
p=${*: -1}
if [ "$INSTALLED" = all ] || [[ " $INSTALLED " == *" $p "* ]]; then
  printf 'install ok installed'
else
  exit 1
fi
STUB
printf '#!/bin/sh\necho "$UID_IS"\n' >"$tmp/bin/id"
printf '#!/bin/sh\necho "$*" >> "$APT_LOG"\n' >"$tmp/bin/apt-get"
chmod +x "$tmp"/bin/*

# run TARGET INSTALLED UID: output in $out, status in $status, apt-get calls in $apt
run() {
  : >"$tmp/apt.log"
  out=$(PATH=$tmp/bin:$PATH INSTALLED=$2 UID_IS=$3 APT_LOG=$tmp/apt.log bash "$deps" "$1" 2>&1)
  status=$?
  apt=$(cat "$tmp/apt.log")
}

# A bare machine, as root: make build installs the build list in one step
# and nothing of the tests.
run build "" 0
[ $status -eq 0 ] || bad "build on a bare machine: status $status: $out"
grep -q '^update' <<<"$apt" || bad "build on a bare machine: no apt-get update: $apt"
installs=$(grep '^install' <<<"$apt")
for p in libisal-dev libzstd-dev zlib1g-dev libboost-math-dev libssl-dev; do
  grep -qw -- "$p" <<<"$installs" || bad "build on a bare machine does not install $p: $installs"
done
for p in $test_only; do
  grep -qw -- "$p" <<<"$installs" && bad "build on a bare machine installs $p: $installs"
done
[ "$(grep -c '^Installing ' <<<"$out")" -eq 1 ] || bad "build: not one line for its one step: $out"
grep -q '^Installing .*: to compile peakloom' <<<"$out" || bad "build does not say why: $out"

# make test on the same machine: each step its own line saying why.
run test "" 0
for p in libgtest-dev clang-format chromium snakemake slurmctld munge clang; do
  grep -qw -- "$p" <<<"$apt" || bad "test on a bare machine does not install $p"
done
[ "$(grep -c '^Installing ' <<<"$out")" -eq 7 ] || bad "test: not one line per step: $out"

# Everything there: no apt-get at all, and nothing said.
for t in build test bench fuzz; do
  run $t all 0
  [ $status -eq 0 ] && [ -z "$apt" ] && [ -z "$out" ] ||
    bad "$t with everything installed: status $status, apt-get '$apt', output '$out'"
done

# Not root: the missing packages are named and the run stops, the build's
# without any test tool; an optional tool missing is a note only.
run build "" 1000
[ $status -eq 1 ] && [ -z "$apt" ] || bad "build without root: status $status, apt-get '$apt'"
grep -q 'sudo apt-get install libisal-dev libzstd-dev zlib1g-dev libboost-math-dev libssl-dev$' <<<"$out" ||
  bad "build without root does not name the build's packages alone: $out"
run test "$(bash "$deps" --list test | grep -vx chromium | xargs)" 1000
[ $status -eq 0 ] || bad "test without root, only chromium missing: status $status"
grep -q '^Note: without chromium' <<<"$out" || bad "no note for a missing chromium: $out"

[ $fail = 0 ] && echo "deps test passed"
exit $fail
