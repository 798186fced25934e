#!/usr/bin/env bash
# Runs the program against the demo site.
#
#   demo/run.sh QOVIN_BINARY PORT [SITE]
#
# The binary must have been built with QOVIN_CONTENT_URL=https://localhost:PORT/
# (`make run` does both). This script makes a fresh test CA and certificate,
# serves demo/site (or the folder SITE, for tests) over HTTPS, and starts the program trusting that CA from
# outside (scripts/with-trusted-ca.sh). Its browsing data goes to a folder of
# its own under build/demo, never to the user's real profile.
#
# With a display the window opens and the script waits until it is closed.
# Without one it starts a virtual display with a window manager, waits for
# the page to report that it is ready (which it does once its content is on
# screen), saves a screenshot of the program's window (its frame included)
# under build/demo/screenshots/, named by the time it was taken so that
# earlier runs' stay, prints where it is, and closes the window the way a
# user would. The exit status is the program's, or 1 when the screenshot's
# view (the web view's area, not the frame) does not show the page.
set -euo pipefail

binary=$(realpath "${1:?usage: demo/run.sh QOVIN_BINARY PORT [SITE]}")
port=${2:?usage: demo/run.sh QOVIN_BINARY PORT [SITE]}
here=$(cd "$(dirname "$0")" && pwd)
site=$(realpath "${3:-$here/site}")
root=$(dirname "$here")
state="$root/build/demo/run"
screenshots="$root/build/demo/screenshots"
ready_timeout=${QOVIN_DEMO_TIMEOUT:-90}

rm -rf "$state"
mkdir -p "$state/data" "$screenshots"
source "$root/scripts/background-jobs.sh"

bash "$root/scripts/make-test-ca.sh" "$state/certs"

python3 "$here/server.py" --port "$port" --site "$site" --cert "$state/certs/server.pem" \
  --key "$state/certs/server.key" --reports "$state/reports.jsonl" > "$state/server.log" 2>&1 &
pids+=($!)
# The server says when it listens. A port that merely answers may belong to
# another program, with ours ended on "address already in use".
for _ in $(seq 100); do
  grep -q "^serving " "$state/server.log" 2>/dev/null && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.1
done
grep -q "^serving " "$state/server.log" 2>/dev/null ||
  { echo "demo server did not start on port $port:" >&2; cat "$state/server.log" >&2; exit 1; }

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  # Xvfb picks a free display number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$state/display" 2> "$state/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
  [ -s "$state/display" ] || { echo "Xvfb did not start:" >&2; cat "$state/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$state/display")"
  openbox > "$state/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do wmctrl -m > /dev/null 2>&1 && break; sleep 0.1; done
fi

export XDG_DATA_HOME="$state/data"
echo "Demo site: https://localhost:$port/  (data folder: $XDG_DATA_HOME/com.ai-qovin.dev)"
bash "$root/scripts/with-trusted-ca.sh" "$state/certs/ca.pem" "$binary" > "$state/qovin.log" 2>&1 &
program=$!

if [ "$headless" -eq 0 ]; then
  status=0
  wait "$program" || status=$?
  echo "qovin exited with status $status"
  exit "$status"
fi

# A new file under build/demo/screenshots for each run: qovin-DATE-TIME.png
# (-2, -3, ... for a second one within the same second).
screenshot_path() {
  local base
  base="$screenshots/qovin-$(date +%Y%m%d-%H%M%S)${1:-}"
  local path="$base.png" n=2
  while [ -e "$path" ]; do path="$base-$n.png"; n=$((n + 1)); done
  echo "$path"
}
# Where the web view is within a picture of the window with its frame, as
# WIDTHxHEIGHT+X+Y: the window's own size, moved by the frame's left and top
# edges (_NET_FRAME_EXTENTS: left, right, top, bottom; none without a frame).
view_geometry() {
  local facts width height extents left=0 top=0
  facts=$(xwininfo -id "$1" 2>/dev/null) || return 1
  width=$(sed -n 's/^ *Width: *//p' <<<"$facts")
  height=$(sed -n 's/^ *Height: *//p' <<<"$facts")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
  [ -n "$extents" ] && IFS=', ' read -r left _ top _ <<<"$extents"
  echo "${width}x${height}+${left}+${top}"
}
# Saves the program's window, frame included, and judges whether its view
# shows the page (demo/screenshot_drawn.sh; the frame and title bar are
# there whatever the page does, so only the view counts). The page reports
# ready once the engine has put out a frame of its content; the window
# shows it a moment later. So: captures a quarter second apart until one is
# drawn and the same as the one before, for five seconds at most; the last
# is kept either way, with the view's place in its comment. Sets `verdict`
# (the judge's line) and `drawn` (its status: 0 drawn). Without the
# program's window (it never showed), the whole screen, not drawn.
save_screenshot() {
  local path=$1 window view candidate="$state/capture.png" previous="$state/capture-previous.png"
  drawn=1
  window=$(wmctrl -l 2>/dev/null | awk '/QOVIN/ {print $1; exit}')
  if [ -z "$window" ]; then
    verdict="not drawn: the program's window is not there (the picture is the whole screen)"
    import -window root "$path" 2>/dev/null
    return
  fi
  view=$(view_geometry "$window")
  verdict="not drawn: the window could not be captured"
  rm -f "$previous"
  for _ in $(seq 20); do
    import -window "$window" -frame "$candidate" 2>/dev/null || break
    verdict=$(bash "$here/screenshot_drawn.sh" "$candidate" "$view")
    drawn=$?
    if [ "$drawn" -eq 0 ] && [ -f "$previous" ] &&
      [ "$(compare -metric AE "$candidate" "$previous" null: 2>&1)" = 0 ]; then
      break
    fi
    mv "$candidate" "$previous"
    sleep 0.25
  done
  if [ -f "$candidate" ]; then mv "$candidate" "$path"; elif [ -f "$previous" ]; then mv "$previous" "$path"; fi
  rm -f "$previous"
  [ -s "$path" ] && [ -n "$view" ] && mogrify -set comment "view $view" "$path" 2>/dev/null
  [ -s "$path" ]
}

for _ in $(seq $((ready_timeout * 10))); do
  grep -q '"kind": "ready"' "$state/reports.jsonl" 2>/dev/null && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '"kind": "ready"' "$state/reports.jsonl" 2>/dev/null; then
  echo "the demo page did not report ready within ${ready_timeout}s" >&2
  shot=$(screenshot_path -not-ready)
  save_screenshot "$shot" && echo "Screenshot of the failure: $shot" >&2
  cat "$state/qovin.log" >&2
  exit 1
fi
shot=$(screenshot_path)
echo "Page reported: $(grep '"kind": "ready"' "$state/reports.jsonl" | head -n1)"
# The run proves the page was drawn only with a picture that shows it.
shown=0
if save_screenshot "$shot"; then
  echo "Screenshot: $shot"
  if [ "$drawn" -eq 0 ]; then
    shown=1
  else
    echo "The screenshot does not show the page ($verdict); the program's output: $state/qovin.log" >&2
  fi
else
  echo "No screenshot could be taken ($verdict)" >&2
fi

# Close it as a user would: the window manager asks the window to close.
wmctrl -c "QOVIN"
status=0
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  echo "qovin did not exit after the close request" >&2
  kill "$program"
  status=1
fi
wait "$program" || status=$?
echo "qovin exited with status $status"
if [ "$shown" -eq 0 ]; then
  echo "The run failed: no screenshot shows the page (above)" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
