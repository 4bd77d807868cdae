#!/usr/bin/env bash
# A fresh machine: a bare Debian 12 root (debootstrap's minbase, nothing else installed),
# this repository cloned into it at HEAD, and the README's two commands run inside it as
# root, the way a new user types them. Fails when either command fails.
#
# The bare root is made once per machine and kept as a tarball under the cache folder
# (made anew when it is a month old); apt's downloaded packages are kept there too. The
# project itself is cloned, built and tested fresh in a new root each run.
#
#   .ci/fresh_root.sh                 both commands, as the README writes them
#   .ci/fresh_root.sh COMMAND...      these command lines instead, each in the project folder
#   FERROX_FRESH_CACHE=DIR            another cache folder
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${FERROX_FRESH_CACHE:-/var/cache/ferrox-ci}
tarball="$cache/$suite-minbase.tar.gz"
archives="$cache/apt-archives"

work=$(mktemp -d /var/tmp/ferrox-fresh.XXXXXX)
root="$work/root"
mounted=()

cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Only a root with nothing mounted in it any more is removed, and never across into
  # another file system.
  if findmnt -rn -o TARGET | grep -q "^$work/"; then
    echo "fresh root: $work still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

mount_in() {  # mount_in TARGET mount-arguments...
  local target="$root$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

mkdir -p "$cache" "$archives"
if [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +30)" ]; then
  echo "=== fresh root: bare $suite root from $tarball"
else
  echo "=== fresh root: debootstrap --variant=minbase $suite ($mirror)"
  boot="$work/boot"
  debootstrap --variant=minbase "$suite" "$boot" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log" >&2
    exit 1
  }
  # Its own downloads are not part of a bare machine.
  rm -f "$boot"/var/cache/apt/archives/*.deb
  tar -C "$boot" -czf "$tarball.part" .
  mv "$tarball.part" "$tarball"
  rm -rf --one-file-system "$boot"
fi
mkdir "$root"
tar -C "$root" -xzf "$tarball"

# What any Debian 12 machine has besides the packages: its package sources (with the
# updates and the security ones) and a name server.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The root a mount point of its own, as / is on a machine: so that the tests can make
# mount namespaces in it (unshare --mount changes the propagation of /).
mount_in "" --bind "$root"
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /var/cache/apt/archives --bind "$archives"

# The submitted tree as a new user gets it: a clone, at this commit.
head=$(git rev-parse HEAD)
git clone -q --no-checkout "$repo" "$root/root/ferrox-sfx"
git -C "$root/root/ferrox-sfx" checkout -q --detach "$head"
echo "=== fresh root: $head cloned into /root/ferrox-sfx"

# Runs one command line in the root as root's login would: its own environment, no
# display, no terminal (so the programs take their batch front end).
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/ferrox-sfx && $1" </dev/null
}

commands=("$@")
[ ${#commands[@]} -gt 0 ] || commands=(./examples/demo.sh ./scripts/test_all.sh)
status=0
for command in "${commands[@]}"; do
  echo "=== fresh root: $command"
  start=$SECONDS
  if in_root "$command"; then
    echo "=== fresh root: $command passed ($((SECONDS - start)) s)"
  else
    echo "!!! fresh root: $command failed ($((SECONDS - start)) s)"
    status=1
  fi
done
exit $status
