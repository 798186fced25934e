#!/usr/bin/env bash
# The Debian package on a newcomer's machine: a fresh minimal Debian 12 root
# (scripts/debian-root.sh) installs it with apt from the configured mirror,
# the installed program shows the demo site under a virtual display and
# reports ready, and removing the package leaves none of its files.
#
#   tests/installer/deb_in_fresh_root.sh LOCAL-SITE.deb PRODUCT.deb [PORT]
#
# LOCAL-SITE.deb is the package built around qovin-local (the same program for
# https://localhost:PORT/); PRODUCT.deb is the one users get. Both must hold
# the same files with the same dependencies, so what is proven of the one
# holds for the other. The demo server, the virtual display and its window
# manager run on this machine; the root shares its network, so the program
# inside reaches both. The test CA is added to the root's own trust store:
# the root is thrown away afterwards. Prints "N passed, N failed".
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
local_deb=$(realpath "${1:?usage: deb_in_fresh_root.sh LOCAL-SITE.deb PRODUCT.deb [PORT]}")
product_deb=$(realpath "${2:?}")
port=${3:-8443}
started=$(date +%s)
state="$root/build/debian-root/package-test-state"
target="$root/build/debian-root/package-test"
in_root() { bash scripts/debian-root.sh run "$target" "$@"; }

rm -rf "$state"
mkdir -p "$state"
source scripts/background-jobs.sh

source scripts/check-tally.sh

# The two packages: same files, same dependencies, same version.
listing() { dpkg-deb -c "$1" | awk '{print $1, $2, $6}' | sed 's#^\(-[^ ]*\) [^ ]* \./usr/bin/qovin$#\1 SIZE ./usr/bin/qovin#'; }
echo "Files of $(basename "$product_deb"):"
dpkg-deb -c "$product_deb" | sed 's/^/  /'
echo "$(dpkg-deb -f "$product_deb" Package Version Architecture Installed-Size Depends | sed 's/^/  /')"
check "the local-site package holds the same files as the product package" \
  $([ "$(listing "$local_deb")" = "$(listing "$product_deb")" ]; echo $?)
check "... and the same control fields but Installed-Size" \
  $([ "$(dpkg-deb -f "$local_deb" | grep -v ^Installed-Size)" = "$(dpkg-deb -f "$product_deb" | grep -v ^Installed-Size)" ]; echo $?)
version=$(sed -nE 's/^project\(.*VERSION ([0-9]+\.[0-9]+\.[0-9]+)\).*/\1/p' CMakeLists.txt)
check "package version is the project version $version" \
  $([ "$(dpkg-deb -f "$product_deb" Version)" = "$version" ]; echo $?)

bash scripts/debian-root.sh fresh "$target"
echo "Fresh Debian root ready in $(($(date +%s) - started)) s"
mkdir -p "$target/root/package"
cp "$local_deb" "$target/root/package/qovin.deb"
install_started=$(date +%s)
set +e
in_root bash -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -q && apt-get install -y -q --no-install-recommends /root/package/qovin.deb' \
  >"$state/install.log" 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || tail -n 30 "$state/install.log"
check "apt installs the package and its dependencies into the fresh root ($(($(date +%s) - install_started)) s)" "$status"
[ "$status" -eq 0 ] || { echo "package: $passed passed, $failed failed"; exit 1; }

# Files and the desktop entry.
shipped=$(dpkg-deb -c "$local_deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
missing=0
for file in $shipped; do [ -e "$target$file" ] || { echo "  missing: $file"; missing=1; }; done
check "every file of the package is in place ($(wc -w <<<"$shipped") files)" "$missing"
entry=$(grep '^/usr/share/applications/.*\.desktop$' <<<"$shipped")
set +e
desktop-file-validate "$target$entry" >"$state/validate.log" 2>&1
validate_status=$?
set -e
cat "$state/validate.log"
check "desktop-file-validate accepts $(basename "$entry") (no errors, no warnings)" \
  $([ "$validate_status" -eq 0 ] && [ ! -s "$state/validate.log" ]; echo $?)
field() { sed -n "s/^$1=//p" "$target$entry"; }
check "the entry names the product, a comment and categories" \
  $([ "$(field Name)" = "QOVIN智能助手" ] && [ -n "$(field Comment)" ] && [ -n "$(field Categories)" ]; echo $?)
check "its Exec is the installed program" $([ -x "$target/usr/bin/$(field Exec)" ]; echo $?)
icons=$(cd "$target/usr/share/icons/hicolor" && ls -d */apps/"$(field Icon)".png 2>/dev/null | cut -d/ -f1 | sort -n | tr '\n' ' ')
check "its Icon is in the hicolor theme in every size ($icons)" \
  $([ "$icons" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ]; echo $?)
icons_ok=0
for size in 16 24 32 48 64 128 256; do
  png="$target/usr/share/icons/hicolor/${size}x${size}/apps/$(field Icon).png"
  python3 -B -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
w, h, depth, colour = struct.unpack(">IIBB", d[16:26])
sys.exit(0 if d[:8] == b"\x89PNG\r\n\x1a\n" and (w, h, depth, colour) == (int(sys.argv[2]),) * 2 + (8, 6) else 1)' \
    "$png" "$size" || { echo "  not a ${size}x${size} RGBA PNG: $png"; icons_ok=1; }
done
check "each icon is an RGBA PNG of its size" "$icons_ok"

# The installed program on the demo site.
bash scripts/make-test-ca.sh "$state/certs"
mkdir -p "$target/etc/ssl/certs"
cat "$state/certs/ca.pem" >>"$target/etc/ssl/certs/ca-certificates.crt"
python3 demo/server.py --port "$port" --site demo/site --cert "$state/certs/server.pem" \
  --key "$state/certs/server.key" --reports "$state/reports.jsonl" >"$state/server.log" 2>&1 &
pids+=($!)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$state/display")"
openbox >"$state/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
# The program finds the display through its abstract socket, which the root shares.
in_root env DISPLAY="$DISPLAY" XDG_DATA_HOME=/root/data qovin >"$state/qovin.log" 2>&1 &
program=$!
pids+=("$program")
for _ in $(seq 900); do
  grep -q '"kind": "ready"' "$state/reports.jsonl" 2>/dev/null && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
ready=$(grep -m1 '"kind": "ready"' "$state/reports.jsonl" 2>/dev/null || true)
# The report leaves before the engine paints what it reports.
sleep 1
import -window root "$state/screenshot.png" 2>/dev/null || true
echo "  page reported: ${ready:-nothing}; screenshot: $state/screenshot.png"
[ -n "$ready" ] || { tail -n 20 "$state/qovin.log"; tail -n 5 "$state/server.log"; }
check "the installed program shows the demo site, which reports ready" $([ -n "$ready" ]; echo $?)
check "... through the bridge: version $version and the greeting from C++" \
  $(grep -q "\"appVersion\": \"$version\"" <<<"$ready" && grep -q "greeted from C++" <<<"$ready"; echo $?)
window_class=$(wmctrl -lx | awk '/QOVIN/ {print $3}')
check "the window's class ($window_class) matches the entry's StartupWMClass" \
  $([ "${window_class%%.*}" = "$(field StartupWMClass)" ]; echo $?)
wmctrl -c "QOVIN" || true
status=0
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && { kill "$program"; status=1; }
wait "$program" || status=$?
check "it closes like a user closed it, with exit status 0 (got $status)" $([ "$status" -eq 0 ]; echo $?)

# Removal.
set +e
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qovin >"$state/remove.log" 2>&1
status=$?
set -e
left=""
for file in $shipped; do [ -e "$target$file" ] && left+=" $file"; done
check "apt removes the package (exit $status), none of its files left${left:+:$left}" \
  $([ "$status" -eq 0 ] && [ -z "$left" ]; echo $?)
check "dpkg no longer knows the package" $(! in_root dpkg-query -W qovin >/dev/null 2>&1; echo $?)

echo "Package tests took $(($(date +%s) - started)) s"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
