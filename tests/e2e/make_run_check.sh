#!/usr/bin/env bash
# `make run` as the README has a user type it, on a machine without a
# display, twice in a row: what it prints (no make directory lines, the
# page's report, the screenshot's path) and what it saves (a picture of the
# program's window, drawn, not the whole virtual screen; the second run's
# picture is a new file and the first run's stays).
#
#   tests/e2e/make_run_check.sh PORT
#
# Prints each run's output, one "ok"/"FAIL" line per check and
# "make run: N passed, N failed"; exit status 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
port=${1:?usage: tests/e2e/make_run_check.sh PORT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/check-tally.sh

# The virtual screen demo/run.sh starts is 1920 x 1080.
shots=()
for run in 1 2; do
  env -u DISPLAY -u WAYLAND_DISPLAY make run DEMO_PORT="$port" >"$work/run.log" 2>&1
  status=$?
  sed 's/^/  | /' "$work/run.log"
  check "make run ($run): exit status 0 (got $status)" "$status"
  check "make run ($run): no make directory lines" \
    $(! grep -qE "(Entering|Leaving) directory" "$work/run.log"; echo $?)
  check "make run ($run): the page's report is printed" \
    $(grep -q '^Page reported: {"kind": "ready"' "$work/run.log"; echo $?)
  shot=$(sed -n 's/^Screenshot: //p' "$work/run.log")
  shots+=("$shot")
  facts=$(identify -format '%w %h %[fx:standard_deviation] %[fx:mean]' "$shot" 2>/dev/null)
  read -r width height deviation mean <<<"${facts:-0 0 0 0}"
  check "make run ($run): the screenshot ${shot:-(none)} is the program's window (${width} x ${height}, not the screen's 1920 x 1080), drawn (deviation $deviation) and not mostly black (mean $mean)" \
    $([ -s "$shot" ] && [ "$width" -gt 0 ] && [ "$width" -lt 1920 ] && [ "$height" -lt 1080 ] &&
      awk -v d="$deviation" -v m="$mean" 'BEGIN { exit !(d > 0.02 && m > 0.3) }'; echo $?)
done
check "the second run's screenshot is a new file, and the first run's is still there" \
  $([ -n "${shots[0]}" ] && [ "${shots[0]}" != "${shots[1]}" ] && [ -s "${shots[0]}" ]; echo $?)

echo "make run: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
