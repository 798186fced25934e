#!/usr/bin/env bash
# `make run` as the README has a user type it, on a machine without a
# display, twice in a row: what it prints (no make directory lines, the
# page's report, the screenshot's path) and what it saves (a picture of the
# program's window, not the whole virtual screen, whose view shows the page;
# the second run's picture is a new file and the first run's stays). Then
# the screenshot's judge on pictures that must fail and on the first run's
# (tests/e2e/screenshot_judge_check.sh).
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
  facts=$(identify -format '%w %h' "$shot" 2>/dev/null)
  read -r width height <<<"${facts:-0 0}"
  check "make run ($run): the screenshot ${shot:-(none)} is the program's window (${width} x ${height}, not the screen's 1920 x 1080)" \
    $([ -s "$shot" ] && [ "$width" -gt 0 ] && [ "$width" -lt 1920 ] && [ "$height" -lt 1080 ]; echo $?)
  # Its view only: the frame and title bar are drawn whatever the page does.
  verdict=$(bash demo/screenshot_drawn.sh "${shot:-/nonexistent}")
  drawn=$?
  check "make run ($run): the screenshot's view shows the page ($verdict)" \
    $([ "$drawn" -eq 0 ] && [[ "$verdict" == "drawn: the view ("* ]]; echo $?)
done
check "the second run's screenshot is a new file, and the first run's is still there" \
  $([ -n "${shots[0]}" ] && [ "${shots[0]}" != "${shots[1]}" ] && [ -s "${shots[0]}" ]; echo $?)

# The program on the demo page made invisible: the page reports ready and
# the engine paints, but only the background. The run must fail and say so.
cp -r demo/site "$work/invisible-site"
echo 'body { visibility: hidden; }' >>"$work/invisible-site/demo.css"
env -u DISPLAY -u WAYLAND_DISPLAY bash demo/run.sh build/linux/src/qovin-local "$port" "$work/invisible-site" \
  >"$work/invisible.log" 2>&1
status=$?
sed 's/^/  | /' "$work/invisible.log"
check "demo/run.sh on a page that draws nothing: exit status 1 (got $status) and the line saying its view is one colour" \
  $([ "$status" -eq 1 ] && grep -q '^The screenshot does not show the page (not drawn: the view (.*) is one colour' \
    "$work/invisible.log"; echo $?)

# The same judge fails blank, one-colour and frame-only pictures (among them
# the first run's with its view emptied) and passes the first run's as taken.
bash tests/e2e/screenshot_judge_check.sh "${shots[0]}" | sed 's/^/  | /'
check "the screenshot judge: blank, one-colour and frame-only pictures fail, the real one passes" "${PIPESTATUS[0]}"

echo "make run: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
