#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing.
# Needs root (or sudo) when something is missing; does nothing otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev
  zip unzip 7zip libarchive-tools python3 tmux
  util-linux  # setpriv, for the tests that act as a second user
  libx11-dev libxft-dev libxfixes-dev xvfb xdotool x11-apps x11-utils imagemagick icewm
  dpkg-dev groff-base
  g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine64 openssl osslsigncode icoutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
run=()
[ "$(id -u)" -eq 0 ] || run=(sudo)
"${run[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
