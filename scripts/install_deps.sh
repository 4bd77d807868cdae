#!/usr/bin/env bash
# Installs the Debian packages of the named lists in scripts/packages/ (NAME.txt, one
# package a line, # comments), only those missing; with no name, every list there.
#
#   scripts/install_deps.sh build        building the programs (./examples/demo.sh)
#   scripts/install_deps.sh build test   and the whole test suite (./scripts/test_all.sh)
#
# Needs root (or sudo) when something is missing; does nothing otherwise.
set -euo pipefail

lists="$(cd "$(dirname "$0")" && pwd)/packages"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for file in "$lists"/*.txt; do
    names+=("$(basename "$file" .txt)")
  done
fi

packages=()
for name in "${names[@]}"; do
  file="$lists/$name.txt"
  if [ ! -f "$file" ]; then
    echo "install_deps: no package list $file" >&2
    exit 2
  fi
  read -r -a listed <<<"$(sed 's/#.*//' "$file" | tr '\n' ' ')"
  packages+=("${listed[@]}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

run=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install_deps: missing packages: ${missing[*]}; run as root or install them first" >&2
    exit 1
  fi
  run=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${run[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${run[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get -o DPkg::Lock::Timeout=900 -o Dpkg::Use-Pty=0 install -y -qq --no-install-recommends "${missing[@]}"
