#!/usr/bin/env bash
# Runs the cross-built GoogleTest program of the Windows backend under Wine
# on a virtual display, as `make test-windows` does, with the arguments given
# (a --gtest_filter for one case): for working on one test, and for the
# mutation patches' checks. Build it first:
#   cmake --preset windows-tests && cmake --build --preset windows-tests -j2 --target qovin_windows_tests stub_icu
# Prints the program's output; exits with its status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8
build="$root/build/windows"
source "$root/scripts/wine-prefix.sh"
trap 'rm -f "$WINEPREFIX/drive_c/windows/system32/icu.dll"; wine_prefix_down; rm -f "$log"' EXIT
log=$(mktemp)
wine_prefix_up "$build"
# The whole-program tests start the application, which needs icu.dll.
cp "$build/tests/windows/icu.dll" "$WINEPREFIX/drive_c/windows/system32/icu.dll"
status=0
run_windows_gtest "$log" "${WINDOWS_TEST_SECONDS:-600}" "$@" || status=$?
grep -v -E '^(wine|[0-9a-f]{4}:(fixme|err|warn))' "$log" || true
exit "$status"
