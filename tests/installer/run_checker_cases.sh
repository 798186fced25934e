#!/usr/bin/env bash
# The setup checker's cases (checker_cases.sh) alone, without the setup
# program: a prefix of their own, the tests' server and certificates. Needs
# `cmake --build --preset windows-tests --target qovin_setup_check
# qovin_setup_check_test bootstrapper_stand_in trust_test_root` first.
# Prints "N passed, N failed"; exit status 1 when any failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export LC_ALL=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
build="$root/build/windows"
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
download_server_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$download_server_pid" ] && kill "$download_server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
source scripts/check-tally.sh
source tests/installer/test_signing.sh
start_signing_stand_ins
source tests/installer/user_proxy.sh
set_user_proxy 3 "127.0.0.1:$proxy_port"
mkdir -p "$WINEPREFIX/drive_c/qovin-test"
cp "$build/packaging/windows/qovin_setup_check.exe" "$build/packaging/windows/qovin_setup_check_test.exe" \
  "$signing"/download-*.exe "$signing/root.der" "$WINEPREFIX/drive_c/qovin-test/"
source tests/installer/checker_cases.sh
echo "checker cases: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
