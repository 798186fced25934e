#!/usr/bin/env bash
# Makes the Debian package of the Linux program with dpkg's own tools:
#
#   build-deb.sh PROGRAM CONTROL.in DESKTOP-ENTRY METAINFO.in ICON-NAME COPYRIGHT MANUAL OUT.deb
#
# PROGRAM goes to /usr/bin/qovin (stripped), the desktop entry to
# /usr/share/applications/ICON-NAME.desktop, the AppStream metainfo
# (metainfo.xml.in, filled by CMake; its release dated here) to
# /usr/share/metainfo/ICON-NAME.metainfo.xml, and the icon, rendered from
# icons/favicon.ico in each size, to the hicolor theme as ICON-NAME.png.
# COPYRIGHT (packaging/linux/copyright.in, filled by CMake) and a changelog
# made here go to /usr/share/doc/qovin/. The version has no Debian revision,
# so the package is a native one and its changelog is changelog.gz: one entry
# for the version, signed by the control file's Maintainer and dated by
# SOURCE_DATE_EPOCH, else the last commit, else now. MANUAL (qovin.1.in,
# filled by CMake) becomes the manual page qovin(1).
#
# tests/installer/lintian_check.sh (make lintian, make test-package) runs
# lintian on the package: it fails on any error, and on any warning that has
# no line "# lintian warning TAG: why" here. None is left today. Of lintian's
# informational tags (-I) two stay: hardening-no-bindnow and
# hardening-no-fortify-functions, because the program is built with the
# project's own compiler flags (CMakePresets.json), not dpkg-buildflags'.
# The dependencies are what dpkg-shlibdeps derives from the program's shared
# libraries; the control file's @DEPENDS@ and @INSTALLED_SIZE@ are filled
# here, everything else came from CMake. The icon cache and the desktop
# database are refreshed by their packages' own triggers, so the package
# needs no maintainer scripts.
set -euo pipefail

program=${1:?usage: build-deb.sh PROGRAM CONTROL.in DESKTOP-ENTRY METAINFO.in ICON-NAME COPYRIGHT MANUAL OUT.deb}
control=${2:?} desktop=${3:?} metainfo=${4:?} icon_name=${5:?} copyright=${6:?} manual=${7:?} out=${8:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"

install -D -m 0755 "$program" "$stage/usr/bin/qovin"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/qovin"
install -D -m 0644 "$desktop" "$stage/usr/share/applications/$icon_name.desktop"
python3 "$root/tools/ico_to_hicolor.py" "$root/icons/favicon.ico" "$stage/usr/share/icons" "$icon_name"

field() { sed -n "s/^$1: //p" "$control"; }
package=$(field Package) version=$(field Version) maintainer=$(field Maintainer)
doc="$stage/usr/share/doc/$package"
install -D -m 0644 "$copyright" "$doc/copyright"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
commit=$(git -C "$root" rev-parse --short=12 HEAD 2>/dev/null || echo "a tree outside git")
{
  echo "$package ($version) stable; urgency=medium"
  echo
  echo "  * Version $version, built from $commit."
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")"
} | gzip -9n >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"
install -d -m 0755 "$stage/usr/share/metainfo"
# The template's opening comment is for its maintainers, not the package.
sed -e '/^<!--/,/-->$/d' -e "s|@RELEASE_DATE@|$(date -u -d "@$epoch" +%Y-%m-%d)|" "$metainfo" \
  >"$stage/usr/share/metainfo/$icon_name.metainfo.xml"
chmod 0644 "$stage/usr/share/metainfo/$icon_name.metainfo.xml"
install -d -m 0755 "$stage/usr/share/man/man1"
gzip -9n <"$manual" >"$stage/usr/share/man/man1/qovin.1.gz"
chmod 0644 "$stage/usr/share/man/man1/qovin.1.gz"

# dpkg-shlibdeps reads the package's source control file; an empty one will do.
mkdir -p "$work/debian"
touch "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/bin/qovin" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') ||
  { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "build-deb.sh: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }

size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
mkdir -p "$stage/DEBIAN"
sed -e "s|@DEPENDS@|$depends|" -e "s|@INSTALLED_SIZE@|$size|" "$control" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 0755 {} +
mkdir -p "$(dirname "$out")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "Debian package: $out"
