# The setup program under Wine: sourced by scripts/test-windows.sh, which
# provides check, windows_snapshot, $root, $build, $work and a virtual display.
#
# Each group of cases gets a fresh prefix (a copy of one made for this run).
# The product setup ($setup) is run wherever the network is not touched; the
# test build ($test_setup: version 0.0.1, its download tool a stand-in, see
# tests/installer/network_stand_in.cpp) where the runtime is missing, its
# calls recorded in C:\qovin-test\calls.txt.

version=$(sed -nE 's/^project\(.*VERSION ([0-9]+\.[0-9]+\.[0-9]+)\).*/\1/p' CMakeLists.txt)
setup="$build/qovin-$version-setup.exe"
test_setup="$build/qovin-setup-test.exe"
runtime_key='SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
bootstrapper_url='https://go.microsoft.com/fwlink/p/?LinkId=2124703'

setup_checker() { python3 -B tests/installer/check_install.py "$@" | grep -v "^ok   - "; return "${PIPESTATUS[0]}"; }

set +e
python3 -B tests/windows/setup_check.py "$setup" | grep -v "^ok   - "
setup_pe_status=${PIPESTATUS[0]}
set -e
check "setup program header and resources: x86-64 GUI, our icon, version record, no elevation (tests/windows/setup_check.py)" \
  "$setup_pe_status"

setup_started=$(date +%s)
test_windows_prefix=$WINEPREFIX
template="$work/prefix-template"
# winemenubuilder would copy our shortcuts into this machine's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
WINEPREFIX="$template" wineboot -i >/dev/null 2>&1
WINEPREFIX="$template" wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
WINEPREFIX="$template" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
WINEPREFIX="$template" wineserver -w

# fresh_prefix NAME: a copy of the template at $work/NAME, made current.
# Wine links Desktop and the like to $HOME; each copy gets folders of its own.
fresh_prefix() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  export WINEPREFIX="$work/$1"
  cp -a "$template" "$WINEPREFIX"
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done
  mkdir -p "$WINEPREFIX/drive_c/qovin-test"
  cp "$build/packaging/windows/curl.exe" "$WINEPREFIX/drive_c/qovin-test/curl.exe"
  calls="$WINEPREFIX/drive_c/qovin-test/calls.txt"
  local_appdata=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local)
  program_folder="$local_appdata/Programs/QOVIN智能助手"
  data_folder="$local_appdata/com.ai-qovin.dev"
}

# run_setup EXE ARGS...: runs it to the end (the uninstaller hands over to a
# copy of itself, so all of the prefix's processes are waited for); sets
# $status and $new_windows.
run_setup() {
  windows_snapshot >"$work/windows-before"
  set +e
  QOVIN_TEST_RECORD='C:\qovin-test\calls.txt' timeout 180 wine "$@" >/dev/null 2>&1
  status=$?
  set -e
  wineserver -w
  windows_snapshot >"$work/windows-after"
  new_windows=$(comm -13 "$work/windows-before" "$work/windows-after" | wc -l)
}

recorded_calls() { [ -f "$calls" ] && tr -d '\r' <"$calls" | sed -E 's/--output [^ ]*\\MicrosoftEdgeWebview2Setup\.exe/--output TEMP\\MicrosoftEdgeWebview2Setup.exe/'; }
fetch_call="fetch --output TEMP\\MicrosoftEdgeWebview2Setup.exe --fail --location --silent --show-error $bootstrapper_url"

# --- A runtime registered per machine: the present branch, an upgrade, a running copy, the uninstall.
fresh_prefix setup-present
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 131.0.2903.70 /f >/dev/null 2>&1
run_setup "$test_setup" /S
check "runtime registered per machine: the older test build installs silently (exit $status), no window" \
  $([ "$status" -eq 0 ] && [ "$new_windows" -eq 0 ]; echo $?)
check "runtime registered per machine: nothing fetched" $([ ! -s "$calls" ]; echo $?)
mkdir -p "$data_folder/EBWebView"
echo "session" >"$data_folder/EBWebView/Cookies"
run_setup "$setup" /S
check "the product setup upgrades it in place, silently (exit $status), no window" \
  $([ "$status" -eq 0 ] && [ "$new_windows" -eq 0 ]; echo $?)
setup_checker installed "$WINEPREFIX" "$exe" "$version" && upgraded=0 || upgraded=1
check "after the upgrade: every file, shortcut and uninstall value in place, version $version" "$upgraded"
check "the upgrade kept the data folder" $([ "$(cat "$data_folder/EBWebView/Cookies" 2>/dev/null)" = session ]; echo $?)

# A running qovin.exe elsewhere is not ours; one running from the install
# folder stops setup and uninstaller alike. Wine's notepad stands in for it.
notepad="$WINEPREFIX/drive_c/windows/system32/notepad.exe"
start_stand_in() {  # start_stand_in PROGRAM: fails unless its window shows
  windows_snapshot >"$work/windows-before"
  wine "$1" >/dev/null 2>&1 &
  for _ in $(seq 150); do
    [ "$(windows_snapshot | comm -13 "$work/windows-before" - | wc -l)" -gt 0 ] && return 0
    sleep 0.1
  done
  return 1
}
mkdir -p "$WINEPREFIX/drive_c/elsewhere"
cp "$notepad" "$WINEPREFIX/drive_c/elsewhere/qovin.exe"
start_stand_in 'C:\elsewhere\qovin.exe' && running=0 || running=1
set +e; timeout 180 wine "$setup" /S >/dev/null 2>&1; status=$?; set -e
check "a qovin.exe running from another folder does not stop the setup (exit $status)" \
  $([ "$running" -eq 0 ] && [ "$status" -eq 0 ]; echo $?)
wineserver -k; wineserver -w
cp "$notepad" "$program_folder/qovin.exe"
start_stand_in "$program_folder/qovin.exe" && running=0 || running=1
set +e
timeout 180 wine "$setup" /S >/dev/null 2>&1; setup_status=$?
timeout 180 wine "$program_folder/uninstall.exe" /S "_?=$(winepath -w "$program_folder" 2>/dev/null)" >/dev/null 2>&1
uninstall_status=$?
set -e
check "the program running from the install folder: silent setup exits 3, silent uninstall exits 3 (got $setup_status, $uninstall_status)" \
  $([ "$running" -eq 0 ] && [ "$setup_status" -eq 3 ] && [ "$uninstall_status" -eq 3 ]; echo $?)
check "... and neither changed the install" \
  $(cmp -s "$notepad" "$program_folder/qovin.exe" && [ -f "$program_folder/uninstall.exe" ]; echo $?)
wineserver -k; wineserver -w
run_setup "$program_folder/uninstall.exe" /S
check "silent uninstall (exit $status), no window" $([ "$status" -eq 0 ] && [ "$new_windows" -eq 0 ]; echo $?)
setup_checker removed "$WINEPREFIX" --data-kept && removed=0 || removed=1
check "after the uninstall nothing of ours is left but the data folder" "$removed"

# All users: the switch, in a setup started by an administrator (Wine's user is one).
run_setup "$setup" /S /ALLUSERS
setup_checker installed "$WINEPREFIX" "$exe" "$version" --all-users && complete=0 || complete=1
check "/ALLUSERS: installed silently (exit $status) into Program Files, all-users shortcuts, entry in HKLM" \
  $([ "$status" -eq 0 ] && [ "$complete" -eq 0 ]; echo $?)
run_setup "$WINEPREFIX/drive_c/Program Files/QOVIN智能助手/uninstall.exe" /ALLUSERS /S
setup_checker removed "$WINEPREFIX" --data-kept --all-users && removed=0 || removed=1
check "/ALLUSERS: its quiet uninstall (exit $status) leaves nothing of ours but the data folder" \
  $([ "$status" -eq 0 ] && [ "$removed" -eq 0 ]; echo $?)

# --- No runtime: the bootstrapper is fetched and run; then it is found per user.
fresh_prefix setup-missing
run_setup "$test_setup" /S
expected=$(printf '%s\n%s' "$fetch_call" "bootstrapper /silent /install")
check "runtime missing: the bootstrapper is fetched from the permanent link and run silently (exit $status)" \
  $([ "$status" -eq 0 ] && [ "$(recorded_calls)" = "$expected" ]; echo $?)
[ "$(recorded_calls)" = "$expected" ] || { echo "  recorded:"; recorded_calls | sed 's/^/    /'; }
rm -f "$calls"
run_setup "$test_setup" /S /NODESKTOPSHORTCUT
check "the runtime it installed (per user) is found the next time: nothing fetched (exit $status)" \
  $([ "$status" -eq 0 ] && [ ! -s "$calls" ]; echo $?)
setup_checker installed "$WINEPREFIX" "$exe" 0.0.1 --no-desktop-shortcut && declined=0 || declined=1
check "/NODESKTOPSHORTCUT over an install: the desktop shortcut is gone, the rest in place" "$declined"
mkdir -p "$data_folder" && echo "session" >"$data_folder/Cookies"
run_setup "$program_folder/uninstall.exe" /S /REMOVEUSERDATA
setup_checker removed "$WINEPREFIX" --data-removed && removed=0 || removed=1
check "silent uninstall with /REMOVEUSERDATA (exit $status) removes the data folder too" \
  $([ "$status" -eq 0 ] && [ "$removed" -eq 0 ]; echo $?)

# --- No runtime, and getting one fails: the install finishes, exit status 4.
# A version "0.0.0.0" (what an uninstalled runtime leaves) counts as none.
fresh_prefix setup-failing
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 0.0.0.0 /f >/dev/null 2>&1
# failing_case VARIABLE EXPECTED-CALLS: the stand-in fails where VARIABLE says.
failing_case() {
  rm -f "$calls"
  export "$1=fail"
  run_setup "$test_setup" /S
  unset "$1"
  setup_checker installed "$WINEPREFIX" "$exe" 0.0.1 >/dev/null && complete=0 || complete=1
  check "$1=fail: exit 4 (got $status), no window, the calls made as expected, the install complete" \
    $([ "$status" -eq 4 ] && [ "$new_windows" -eq 0 ] && [ "$(recorded_calls)" = "$2" ] && [ "$complete" -eq 0 ]; echo $?)
}
failing_case QOVIN_TEST_FETCH "$fetch_call"
failing_case QOVIN_TEST_BOOTSTRAPPER "$fetch_call"$'\n'"bootstrapper /silent /install"
wineserver -k 2>/dev/null || true
export WINEPREFIX=$test_windows_prefix
echo "Setup program tests took $(($(date +%s) - setup_started)) s"
