#!/usr/bin/env bash
# Checks the build dependencies and, on a Debian machine as root, installs the
# missing ones with apt-get; otherwise names the packages to install.
# snakemake is wanted only by the workflow test (skipped without it), so when
# it alone is missing and cannot be installed here, a note is enough.
# clang with libFuzzer (for `make fuzz`) is installed the same way, but its
# absence stops nothing: `make test` then skips its fuzzing step.
set -u
need=()
optional=()
what_needs() {
  case "$1" in
    snakemake) echo "the workflow test is skipped" ;;
    *) echo "'make fuzz' cannot run and make test skips its fuzzing step" ;;
  esac
}
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v make >/dev/null 2>&1 || need+=(make)
if command -v dpkg-query >/dev/null 2>&1; then
  for p in libgtest-dev libisal-dev libzstd-dev zlib1g-dev zstd gzip time clang-format chromium isal tabix; do
    have_pkg "$p" || need+=("$p")
  done
  command -v snakemake >/dev/null 2>&1 || have_pkg snakemake || optional+=(snakemake)
  # libFuzzer ships in libclang-rt-*-dev, which clang only recommends.
  for p in clang libclang-rt-dev; do
    have_pkg "$p" || optional+=("$p")
  done
fi
[ ${#need[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing build dependencies: ${need[*]} ${optional[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || exit $?
  if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null || exit $?
  fi
  if [ ${#optional[@]} -gt 0 ]; then
    for p in "${optional[@]}"; do
      apt-get install -y -qq --no-install-recommends "$p" >/dev/null ||
        echo "Note: could not install $p; $(what_needs "$p") without it" >&2
    done
  fi
  exit 0
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "Missing build dependencies: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]} ${optional[*]}" >&2
  exit 1
fi
for p in "${optional[@]}"; do
  echo "Note: $(what_needs "$p") without $p (sudo apt-get install $p)" >&2
done
exit 0
