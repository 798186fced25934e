#!/usr/bin/env bash
# Runs the Windows backend's GoogleTest program (built by
# `cmake --build --preset windows-tests --target qovin_windows_tests`) under
# Wine on a virtual display, as scripts/test-windows.sh's first step does,
# with the given arguments (for one case: --gtest_filter=NAME). Uses the
# prefix test-windows.sh keeps (build/windows/wine-prefix), made when
# missing. Exits with the program's status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
build="$root/build/windows"
export WINEPREFIX="$build/wine-prefix"
icu="$WINEPREFIX/drive_c/windows/system32/icu.dll"
xvfb_pid=
cleanup() {
  rm -f "$icu"
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
fi
cp "$build/tests/windows/icu.dll" "$icu"
set +e
timeout 600 wine "$build/tests/windows/qovin_windows_tests.exe" --gtest_color=no "$@"
status=$?
set -e
wineserver -w
exit "$status"
