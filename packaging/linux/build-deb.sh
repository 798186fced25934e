#!/usr/bin/env bash
# Makes the Debian package of the Linux program with dpkg's own tools:
#
#   build-deb.sh PROGRAM CONTROL.in DESKTOP-ENTRY ICON-NAME OUT.deb
#
# PROGRAM goes to /usr/bin/qovin (stripped), the desktop entry to
# /usr/share/applications/ICON-NAME.desktop, and the icon, rendered from
# icons/favicon.ico in each size, to the hicolor theme as ICON-NAME.png.
# The dependencies are what dpkg-shlibdeps derives from the program's shared
# libraries; the control file's @DEPENDS@ and @INSTALLED_SIZE@ are filled
# here, everything else came from CMake. The icon cache and the desktop
# database are refreshed by their packages' own triggers, so the package
# needs no maintainer scripts.
set -euo pipefail

program=${1:?usage: build-deb.sh PROGRAM CONTROL.in DESKTOP-ENTRY ICON-NAME OUT.deb}
control=${2:?} desktop=${3:?} icon_name=${4:?} out=${5:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"

install -D -m 0755 "$program" "$stage/usr/bin/qovin"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/qovin"
install -D -m 0644 "$desktop" "$stage/usr/share/applications/$icon_name.desktop"
python3 "$root/tools/ico_to_hicolor.py" "$root/icons/favicon.ico" "$stage/usr/share/icons" "$icon_name"

# dpkg-shlibdeps reads the package's source control file; an empty one will do.
mkdir -p "$work/debian"
touch "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/bin/qovin" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') ||
  { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "build-deb.sh: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }

size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
mkdir -p "$stage/DEBIAN"
sed -e "s|@DEPENDS@|$depends|" -e "s|@INSTALLED_SIZE@|$size|" "$control" >"$stage/DEBIAN/control"
find "$stage" -type d -exec chmod 0755 {} +
mkdir -p "$(dirname "$out")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "Debian package: $out"
