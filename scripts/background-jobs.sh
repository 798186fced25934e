# Sourced by scripts that start helpers in the background (a web server, a
# virtual display, a window manager, the program): each started job's pid goes
# into `pids`, and on exit they are stopped in reverse order of starting, so
# the program goes before the display it draws on.
pids=()
stop_background_jobs() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap stop_background_jobs EXIT
