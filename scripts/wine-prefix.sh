# Sourced by scripts/test-windows.sh and scripts/run-windows-test.sh: the
# Windows tests' private Wine prefix (made once and reused, in
# build/windows/wine-prefix) on a virtual display of their own, and the run
# of the GoogleTest program in it.
#   wine_prefix_up BUILD-DIR   exports WINEPREFIX and DISPLAY, starts Xvfb,
#                              prepares the prefix; wine_prefix_down undoes it
#   run_windows_gtest LOG SECONDS ARGS...   runs the GoogleTest program

# Mono and Gecko are not wanted (their installers would ask with a dialog).
wine_prefix_up() {  # BUILD-DIR
  export WINEPREFIX="$1/wine-prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wine_xvfb_log=$(mktemp)
  local display=:$((90 + RANDOM % 500))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$wine_xvfb_log" 2>&1 &
  wine_xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
  wineboot -i >/dev/null 2>&1
  # Report Windows 10, the oldest system the program supports (icu.dll).
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
  # No window manager runs on the virtual display; Wine would wait up to two
  # seconds for one at every window it shows or hides.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # No crash debugger: AeDebug's Debugger is the command Wine starts when a
  # program crashes, and Auto=1 starts it without asking (Wine's debugging
  # guide). "false" names no program in the prefix, so none starts and the
  # crashed test program ends at once, where without the value Wine waits
  # in its own default for good.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
  wineserver -w
}

wine_prefix_down() {
  wineserver -k 2>/dev/null || true
  [ -n "${wine_xvfb_pid:-}" ] && kill "$wine_xvfb_pid" 2>/dev/null || true
  rm -f "${wine_xvfb_log:-}"
}

# Runs the GoogleTest program with ARGS, its output in LOG, at most SECONDS,
# and returns its status. When it did not get to its summary (it crashed,
# hung or was ended), names the test it had started last.
run_windows_gtest() {  # LOG SECONDS ARGS...
  local log=$1 seconds=$2
  shift 2
  local status=0
  timeout "$seconds" wine "$build/tests/windows/qovin_windows_tests.exe" --gtest_color=no "$@" >"$log" 2>&1 || status=$?
  wineserver -k 2>/dev/null || true
  if ! grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' "$log"; then
    local last
    last=$(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)
    local how="crashed"
    [ "$status" -eq 124 ] && how="hung (ended after $seconds s)"
    echo "  the test program $how (exit $status) in: ${last:-no test had started}"
    [ "$status" -eq 0 ] && status=1
  fi
  return "$status"
}
