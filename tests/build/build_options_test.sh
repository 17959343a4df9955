#!/usr/bin/env bash
# Builds cannot quietly lose a decoder: configuring without ISA-L or zstd
# stops with the Debian package to install, and a build made without zstd on
# purpose refuses zstd input with a message and status 1.
# Usage: build_options_test.sh SOURCE_DIR WORK_DIR
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail=0
check() {  # check NAME CONDITION-OUTPUT EXPECTED-SUBSTRING
  if ! grep -qF -- "$3" <<< "$2"; then
    echo "FAIL $1: expected '$3' in:"
    echo "$2"
    fail=1
  else
    echo "ok   $1"
  fi
}

# Hide the system's headers and libraries; zlib is given by hand so that the
# next requirement is the one reported.
zinc=$(dirname "$(echo '#include <zlib.h>' | cpp -H -o /dev/null 2>&1 | awk '/zlib.h/ { print $2; exit }')")
zlib=$(ls /usr/lib/*/libz.so /usr/lib/libz.so 2>/dev/null | head -n 1)
hide="-DCMAKE_IGNORE_PATH=/usr/include;/usr/lib/x86_64-linux-gnu;/usr/lib/aarch64-linux-gnu;/usr/lib"
out=$(cmake -S "$src" -B "$work/a" "$hide" -DZLIB_INCLUDE_DIR="$zinc" -DZLIB_LIBRARY="$zlib" \
        -DPEAKLOOM_TESTS=OFF 2>&1)
check "without ISA-L" "$out" "ISA-L not found: install the Debian package libisal-dev"
out=$(cmake -S "$src" -B "$work/b" "$hide" -DZLIB_INCLUDE_DIR="$zinc" -DZLIB_LIBRARY="$zlib" \
        -DPEAKLOOM_NO_ISAL=ON -DPEAKLOOM_TESTS=OFF 2>&1)
check "without zstd" "$out" "zstd not found: install the Debian package libzstd-dev"

# A build without zstd, on purpose.
if cmake -S "$src" -B "$work/c" -DPEAKLOOM_NO_ZSTD=ON -DPEAKLOOM_TESTS=OFF > "$work/c.log" 2>&1 &&
   cmake --build "$work/c" --target peakloom -j 2 >> "$work/c.log" 2>&1; then
  cp "$src/tests/fixtures/source/sim.tsv.zst" "$work/in.tsv.zst"
  out=$(cd "$work" && ./c/peakloom -file in.tsv.zst -chrcolumn 1 -lcolumn 2 -pcolumn 3 2>&1)
  status=$?
  check "zstd input, no zstd" "$out" \
    "in.tsv.zst is zstd-compressed, and this build reads no zstd (rebuild with libzstd)"
  [ $status -eq 1 ] || { echo "FAIL zstd input, no zstd: status $status"; fail=1; }
  cp "$src/tests/fixtures/source/sim.tsv.gz" "$work/in.tsv.gz"
  (cd "$work" && ./c/peakloom -file in.tsv.gz -chrcolumn 1 -lcolumn 2 -pcolumn 3 > /dev/null 2>&1) ||
    { echo "FAIL gzip input in a build without zstd"; fail=1; }
else
  echo "FAIL: the build without zstd failed"
  cat "$work/c.log"
  fail=1
fi
rm -rf "$work"
exit $fail
