#!/usr/bin/env bash
# Checks the build dependencies and, on a Debian machine as root, installs the
# missing ones with apt-get; otherwise names the packages to install.
set -u
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v make >/dev/null 2>&1 || need+=(make)
if command -v dpkg-query >/dev/null 2>&1; then
  for p in libgtest-dev libisal-dev libzstd-dev zlib1g-dev zstd gzip time clang-format chromium; do
    have_pkg "$p" || need+=("$p")
  done
fi
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing build dependencies: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  exit $?
fi
echo "Missing build dependencies: ${need[*]}" >&2
echo "Install them with: sudo apt-get install ${need[*]}" >&2
exit 1
