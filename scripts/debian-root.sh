#!/usr/bin/env bash
# A minimal Debian 12 root (debootstrap's minbase: bash, apt, dpkg and little
# else), as a newcomer's machine would be, for the tests that install or build
# something "on a fresh machine".
#
#   scripts/debian-root.sh fresh DIR        a new copy of the root at DIR
#   scripts/debian-root.sh run DIR CMD...   runs CMD as root inside DIR
#
# debootstrap runs once; its root is kept under build/debian-root/minbase and
# every test gets a copy of it, so no test sees what another installed. The
# packages come from the Debian mirror this machine's apt is set up for, and
# the copy gets the same suites, so the root installs what the host would.
# `run` mounts /proc, /sys and /dev in a private mount namespace: they go away
# with the command, whatever way it ends. Needs root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache="$root/build/debian-root/minbase"

# The host's Debian sources, one "URIs" or "deb" line after another.
host_sources() {
  cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list 2>/dev/null || true
}

host_mirror() {
  local mirror
  mirror=$(host_sources | sed -nE 's#^(URIs:|deb)[[:space:]]+(\[[^]]*\][[:space:]]+)?(https?://[^[:space:]]*/debian)/?([[:space:]].*)?$#\3#p' | head -n1)
  echo "${mirror:-http://deb.debian.org/debian}"
}

make_cache() {
  [ -e "$cache/.complete" ] && return 0
  bash "$root/scripts/apt-install-missing.sh" debootstrap
  local mirror
  mirror=$(host_mirror)
  echo "debian-root: debootstrap --variant=minbase bookworm from $mirror (once; kept in $cache)"
  rm -rf "$cache"
  mkdir -p "$(dirname "$cache")"
  debootstrap --variant=minbase bookworm "$cache" "$mirror" >"$cache.log" 2>&1 ||
    { tail -n 30 "$cache.log" >&2; exit 1; }
  # The same suites as the host (updates and security too), and the host's
  # rules on index dates: some mirrors serve a frozen snapshot.
  cat >"$cache/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
SOURCES
  apt-config dump | grep -E '^Acquire::Check-(Valid-Until|Date) ' >"$cache/etc/apt/apt.conf.d/50host-mirror" || true
  rm -rf "$cache/var/cache/apt/archives/"*.deb "$cache/var/lib/apt/lists/"*_Packages*
  touch "$cache/.complete"
}

case "${1:-}" in
  fresh)
    dir=${2:?usage: debian-root.sh fresh DIR}
    make_cache
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    cp -a "$cache" "$dir"
    rm -f "$dir/.complete"
    # debootstrap writes no /etc/hosts (a chroot usually borrows one); every
    # installed Debian has it, and without it "localhost" does not resolve.
    [ -e "$dir/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$dir/etc/hosts"
    ;;
  run)
    dir=${2:?usage: debian-root.sh run DIR CMD...}
    shift 2
    if [ "${QOVIN_ROOT_NAMESPACE:-}" != "inside" ]; then
      QOVIN_ROOT_NAMESPACE=inside exec unshare --mount --propagation private "$0" run "$dir" "$@"
    fi
    # The root becomes a mount point of its own, as / is on a real machine:
    # programs inside that change mount propagation (unshare) need that.
    mount --bind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount -t sysfs sysfs "$dir/sys"
    mount --rbind /dev "$dir/dev"
    mount -t tmpfs tmpfs "$dir/tmp"
    # The root uses this machine's network: its name servers, and the
    # certificate authorities added here (a proxy's, say), which the root's
    # ca-certificates takes in when it is installed.
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
      mkdir -p "$dir/usr/local/share/ca-certificates"
      cp /usr/local/share/ca-certificates/*.crt "$dir/usr/local/share/ca-certificates/"
    fi
    exec env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 chroot "$dir" "$@"
    ;;
  *)
    echo "usage: debian-root.sh fresh DIR | run DIR CMD..." >&2
    exit 2
    ;;
esac
