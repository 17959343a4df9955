#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in their own build
# tree and runs each for SECONDS on a working copy of its seed corpus (the
# checked-in corpus never grows), printing one line per target. Fails when a
# target finds a fault; the input that shows it is kept under BUILD/artifacts.
#
# Usage: fuzz.sh [--smoke] BUILD_DIR SECONDS
#   --smoke  for `make test`: without clang or libFuzzer, say so and succeed.
set -u
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${JOBS:-2}
targets=(fuzz_numbers fuzz_reader fuzz_source fuzz_scan)
declare -A max_len=([fuzz_numbers]=256 [fuzz_reader]=8192 [fuzz_source]=4096 [fuzz_scan]=4096)

unavailable() {
  if [ $smoke = 1 ]; then
    echo "fuzz: skipped, $1"
    exit 0
  fi
  echo "fuzz: $1" >&2
  exit 1
}
command -v clang++ >/dev/null 2>&1 ||
  unavailable "clang++ not found (Debian packages clang and libclang-rt-dev)"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  > "$probe/probe.cpp"
clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
  unavailable "clang++ cannot link libFuzzer (Debian package libclang-rt-dev)"

mkdir -p "$build"
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DPEAKLOOM_FUZZ=ON -DPEAKLOOM_TESTS=OFF &&
       cmake --build "$build" --target fuzz_targets -j "$jobs"; } > "$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log" >&2
  echo "fuzz: the build of the fuzz targets failed (log: $build/build.log)" >&2
  exit 1
fi

failed=0
for t in "${targets[@]}"; do
  # The smoke test starts from the seeds alone, so that its time does not
  # grow with the corpus of earlier long runs.
  work="$build/corpus/$t"
  if [ $smoke = 1 ]; then
    work="$build/smoke-corpus/$t"
    rm -rf "$work"
  fi
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work" "$artifacts" "$build/logs"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null
  nice -n 10 "$build/tests/fuzz/$t" "$work" -dict="tests/fuzz/$t.dict" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=30 -rss_limit_mb=2560 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 > "$log" 2>&1
  status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  inputs=$(find "$work" -type f | wc -l)
  if [ $status -eq 0 ] && [ -n "$runs" ]; then
    printf '%-13s ok      %s runs in %s s, corpus %s inputs\n' "$t" "$runs" "$seconds" "$inputs"
  else
    failed=1
    what=$(grep -m 1 -oE 'check failed: .{0,100}|ERROR: [A-Za-z]+: [a-z-]+|runtime error: .{0,100}|ERROR: libFuzzer: [a-z-]+' "$log")
    unit=$(sed -n "s/.*Test unit written to \(.*\)$/\1/p" "$log" | tail -n 1)
    printf '%-13s FAILED  %s (input: %s; log: %s)\n' "$t" "${what:-status $status}" \
      "${unit:-none}" "$log"
  fi
done
exit $failed
