#!/usr/bin/env bash
# Runs a command of the project on a fresh minimal Debian (12 "bookworm" or 13 "trixie") with
# only git and make added, as a new user's machine is: a debootstrap root (as root), so that no
# package or file left on this machine can hide a missing install step, and another release's
# compiler sees what this one's does not. The checkout's files as git lists them (tracked, and
# new ones not ignored, as they are now) are copied in; the command runs there with CI set, so
# that a compiler warning stops the build.
#
# The base system is kept in $QUORVEL_FRESH_CACHE (default /var/cache/quorvel-ci) with the
# packages downloaded, so a machine that keeps the folder makes it once; elsewhere it is made
# afresh. The mounts live in a mount namespace of their own and go with it, even when the
# script is killed; a root left by a killed run is removed by the next one. The command's
# output goes to $QUORVEL_FRESH_CACHE/RELEASE.log; its end is shown.
#
# Usage: tests/fresh_machine.sh [RELEASE [COMMAND...]]   (default: bookworm bash .ci/run)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-bookworm}
shift || true
[ $# -gt 0 ] || set -- bash .ci/run
cache=${QUORVEL_FRESH_CACHE:-/var/cache/quorvel-ci}
mirror=${QUORVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
base=$cache/$release-minbase.tar
root=$cache/$release-root
log=$cache/$release.log

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_machine: needs root (debootstrap, chroot)" >&2
  exit 1
fi
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
mkdir -p "$cache/archives"
rm -rf "$root"

started=$SECONDS
if [ ! -s "$base" ]; then
  echo "fresh_machine: making a minimal Debian $release with debootstrap from $mirror"
  rm -rf "$cache/$release-make"
  debootstrap --variant=minbase --cache-dir="$cache/archives" "$release" "$cache/$release-make" \
    "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -20 "$cache/debootstrap.log" >&2
    exit 1
  }
  tar -C "$cache/$release-make" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$cache/$release-make"
fi
mkdir -p "$root"
tar -C "$root" -xf "$base"
mkdir -p "$root/work/project"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  (cd "$source_dir" && xargs -0 tar --no-recursion --ignore-failed-read -cf - 2>/dev/null) |
  tar -C "$root/work/project" -xf -
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The archive the machine reaches may be a snapshot whose Release files have expired; the
# packages downloaded are kept for the next run.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99quorvel-fresh"
rm -f "$root/etc/apt/apt.conf.d/docker-clean"
echo "fresh_machine: Debian $release ready in $((SECONDS - started)) s; running: $*"

inside='set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends git make ca-certificates >/dev/null
cd /work/project
echo "on $(. /etc/os-release && echo "$PRETTY_NAME")"
"$@"'
step=$SECONDS
status=0
unshare --mount --propagation private bash -euo pipefail -c '
  root=$1; archives=$2; inside=$3; shift 3
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  # .ci/run inside checks no other Debian in turn (QUORVEL_OTHER_DEBIAN): this is that check.
  exec chroot "$root" env -i HOME=/root LC_ALL=C.UTF-8 CI=true QUORVEL_OTHER_DEBIAN=skip \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "$inside" inside "$@" </dev/null
' unshare "$root" "$cache/archives" "$inside" "$@" >"$log" 2>&1 || status=$?
tail -n "$([ "$status" -eq 0 ] && echo 25 || echo 150)" "$log"
echo "fresh_machine: '$*' on Debian $release ended with $status after $((SECONDS - step)) s" \
  "(the whole output: $log)"
rm -rf "$root"
exit $status
