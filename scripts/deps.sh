#!/usr/bin/env bash
# Checks the build dependencies and, on a Debian machine as root, installs the
# missing ones with apt-get; otherwise names the packages to install.
# snakemake is wanted only by the workflow test (skipped without it), so when
# it alone is missing and cannot be installed here, a note is enough.
set -u
need=()
optional=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v make >/dev/null 2>&1 || need+=(make)
if command -v dpkg-query >/dev/null 2>&1; then
  for p in libgtest-dev libisal-dev libzstd-dev zlib1g-dev zstd gzip time clang-format chromium isal tabix; do
    have_pkg "$p" || need+=("$p")
  done
  command -v snakemake >/dev/null 2>&1 || have_pkg snakemake || optional+=(snakemake)
fi
[ ${#need[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing build dependencies: ${need[*]} ${optional[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" "${optional[@]}" >/dev/null
  exit $?
fi
if [ ${#need[@]} -eq 0 ]; then
  echo "Note: without ${optional[*]} the workflow test is skipped (sudo apt-get install ${optional[*]})" >&2
  exit 0
fi
echo "Missing build dependencies: ${need[*]} ${optional[*]}" >&2
echo "Install them with: sudo apt-get install ${need[*]} ${optional[*]}" >&2
exit 1
