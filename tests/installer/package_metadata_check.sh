#!/usr/bin/env bash
# What software centres and desktops read from the built package: its desktop
# entry (desktop-file-validate with nothing to say; the name and comment in
# Simplified Chinese too, from src/config/product_text.h) and its AppStream
# metainfo (appstreamcli validate, pedantic; every message it gives
# explained in packaging/linux/metainfo.xml.in by a line
# "appstream note TAG: why", and every such line still true; the id,
# launchable, version and date agreeing with the package).
#
#   package_metadata_check.sh PACKAGE.deb
#
# Prints one "ok"/"FAIL" line per check and "package metadata: N passed,
# N failed"; exit status 1 when any failed.
set -uo pipefail

deb=${1:?usage: package_metadata_check.sh PACKAGE.deb}
root=$(cd "$(dirname "$0")/../.." && pwd)
template="$root/packaging/linux/metainfo.xml.in"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/scripts/check-tally.sh"

dpkg-deb -x "$deb" "$work/root" 2>"$work/extract.log" ||
  { echo "package_metadata_check.sh: cannot unpack $deb: $(cat "$work/extract.log")" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
product_text() { sed -n "s/^#define $1 \"\\(.*\\)\"$/\\1/p" "$root/src/config/product_text.h"; }

# The desktop entry.
entries=("$work"/root/usr/share/applications/*.desktop)
entry=${entries[0]}
check "one desktop entry in /usr/share/applications (${#entries[@]}: ${entries[*]##*/})" \
  $([ "${#entries[@]}" -eq 1 ] && [ -f "$entry" ]; echo $?)
said=$(desktop-file-validate "$entry" 2>&1)
status=$?
check "desktop-file-validate: status $status, nothing to say${said:+: $said}" $([ "$status" -eq 0 ] && [ -z "$said" ]; echo $?)
field() { sed -n "s/^$1=//p" "$entry"; }
check "Name[zh_CN] is the product's name ($(field 'Name\[zh_CN\]'))" \
  $([ -n "$(product_text QOVIN_PRODUCT_NAME)" ] && [ "$(field 'Name\[zh_CN\]')" = "$(product_text QOVIN_PRODUCT_NAME)" ]; echo $?)
check "Comment[zh_CN] is the Chinese description ($(field 'Comment\[zh_CN\]')), Comment the English one" \
  $([ -n "$(product_text QOVIN_PACKAGE_DESCRIPTION_ZH_CN)" ] &&
    [ "$(field 'Comment\[zh_CN\]')" = "$(product_text QOVIN_PACKAGE_DESCRIPTION_ZH_CN)" ] &&
    [ "$(field Comment)" = "$(product_text QOVIN_PACKAGE_DESCRIPTION)" ]; echo $?)

# The AppStream metainfo.
id=$(basename "$entry" .desktop)
metainfo="$work/root/usr/share/metainfo/$id.metainfo.xml"
check "the metainfo is /usr/share/metainfo/$id.metainfo.xml, named after the desktop entry" $([ -f "$metainfo" ]; echo $?)
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
status=$?
echo "$report" | sed 's/^/  | /'
check "appstreamcli validate --pedantic: status $status" "$status"
seen=$(sed -nE 's/^ *[EWIP]: [^ ]+: ([a-z0-9-]+).*/\1/p' <<<"$report" | sort -u)
explained=$(sed -nE 's/^ *appstream note ([a-z0-9-]+):.*/\1/p' "$template" | sort -u)
unexplained=$(comm -23 <(echo "$seen") <(echo "$explained") | xargs)
stale=$(comm -13 <(echo "$seen") <(echo "$explained") | xargs)
check "every appstreamcli message is explained in metainfo.xml.in${unexplained:+ (not: $unexplained)}" \
  $([ -z "$unexplained" ]; echo $?)
check "every explanation there is of a message appstreamcli still gives${stale:+ (no longer: $stale)}" \
  $([ -z "$stale" ]; echo $?)
tag() { python3 -c 'import sys, xml.etree.ElementTree as t
c = t.parse(sys.argv[1]).getroot(); e = c.find(sys.argv[2])
print(e.get(sys.argv[3]) if len(sys.argv) > 3 else e.text)' "$metainfo" "$@" 2>/dev/null; }
check "its id ($(tag id)) and launchable ($(tag launchable)) are the desktop entry's" \
  $([ "$(tag id)" = "$id" ] && [ "$(tag launchable)" = "$id.desktop" ]; echo $?)
check "its release is the package's version ($(tag releases/release version)) with a date ($(tag releases/release date))" \
  $([ "$(tag releases/release version)" = "$version" ] && [[ "$(tag releases/release date)" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]]; echo $?)
check "its name is the product's ($(tag name)), with a summary in Simplified Chinese" \
  $([ "$(tag name)" = "$(product_text QOVIN_PRODUCT_NAME)" ] &&
    grep -q '<summary xml:lang="zh_CN">..*</summary>' "$metainfo"; echo $?)

echo "package metadata: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
