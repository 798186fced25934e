# The setup program under Wine: sourced by scripts/test-windows.sh, which
# provides check, windows_snapshot, $root, $build, $work and a virtual display.
#
# Each group of cases gets a fresh prefix (a copy of one made for this run).
# The product setup ($setup) is run wherever the network is not touched; the
# test build ($test_setup: version 0.0.1) where the runtime is missing: it
# fetches its "bootstrapper" from https://runtime.qovin.test/fwlink, a name
# only the tests' proxy on loopback knows (tests/installer/download_server.py),
# which the template prefix's Internet settings name as the user's proxy.
# The server's requests go to $signing/requests.log, the bootstrapper
# stand-in's runs (tests/installer/bootstrapper_stand_in.cpp) to
# C:\qovin-test\calls.txt. The downloads are signed for the test
# (tests/installer/test_signing.sh), whose root the template prefix trusts
# (and a look-alike of Microsoft's root); the test build's checker expects
# that signer and root, the product's Microsoft's.

version=$(sed -nE 's/^project\(.*VERSION ([0-9]+\.[0-9]+\.[0-9]+)\).*/\1/p' CMakeLists.txt)
setup="$build/qovin-$version-setup.exe"
test_setup="$build/qovin-setup-test.exe"
runtime_key='SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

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
source tests/installer/test_signing.sh
WINEPREFIX="$template" start_signing_stand_ins
source tests/installer/user_proxy.sh
WINEPREFIX="$template" set_user_proxy 3 "127.0.0.1:$proxy_port"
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
  cp "$build/packaging/windows/file_holder.exe" "$build/packaging/windows/qovin_setup_check.exe" \
    "$build/packaging/windows/qovin_setup_check_test.exe" "$build/packaging/windows/setup_probe.exe" \
    "$signing"/download-*.exe "$signing/root.der" "$WINEPREFIX/drive_c/qovin-test/"
  calls="$WINEPREFIX/drive_c/qovin-test/calls.txt"
  local_appdata=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local)
  program_folder="$local_appdata/Programs/QOVIN智能助手"
  data_folder="$local_appdata/com.ai-qovin.dev"
  : >"$signing/requests.log"
  echo signed >"$signing/mode"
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

# The download goes to a fresh folder of its own (PRIVATE); the folder's
# permissions name the user by SID (USER).
# run_uninstaller FOLDER ARGS...: a copy of FOLDER's uninstaller run in place
# on FOLDER, as its own hand-over to a temporary copy does, so its exit status
# is seen; sets $status and $took. Processes it leaves (holders) keep running.
# A folder whose uninstaller is gone is run on by the last copy.
run_uninstaller() {
  local folder=$1 began
  shift
  if [ -f "$folder/uninstall.exe" ]; then cp "$folder/uninstall.exe" "$WINEPREFIX/drive_c/qovin-test/uninstall-copy.exe"; fi
  began=$(date +%s)
  set +e
  # Through cmd: "_?=" must stay unquoted however many spaces the folder has.
  timeout 180 wine cmd /c "C:\qovin-test\uninstall-copy.exe $* _?=$(winepath -w "$folder" 2>/dev/null)" >/dev/null 2>&1
  status=$?
  set -e
  took=$(($(date +%s) - began))
}
# hold FILE SECONDS: a process holds FILE open (no sharing for deletion);
# returns once the hold has begun.
hold() {
  local marker="$WINEPREFIX/drive_c/qovin-test/holding"
  rm -f "$marker"
  wine 'C:\qovin-test\file_holder.exe' "$(winepath -w "$1" 2>/dev/null)" "$2" 'C:\qovin-test\holding' >/dev/null 2>&1 &
  for _ in $(seq 100); do [ -f "$marker" ] && return 0; sleep 0.1; done
  echo "  the file holder did not start" >&2
}

# What the server was asked (the revocation list's fetches apart: the system
# caches the list), then what the bootstrapper was run with. The folder's
# permissions, which the bootstrapper records, are checked apart.
recorded_calls() {
  { grep -v '^crl ' "$signing/requests.log" 2>/dev/null || true; }
  if [ -f "$calls" ]; then tr -d '\r' <"$calls" | { grep -v '^bootstrapper folder ' || true; }; fi
}
forget_calls() { rm -f "$calls"; : >"$signing/requests.log"; }
# Whether the folder the bootstrapper ran from lets no one in but SYSTEM, the
# administrators and the installing user (the one S-1-5-21 SID there). Wine
# shows a folder's permissions as it maps them to Unix modes: a folder made
# without ours grants Everyone (WD) read access there.
bootstrapper_folder_private() {
  local dacl
  dacl=$( (tr -d '\r' <"$calls" 2>/dev/null || true) | sed -n 's/^bootstrapper folder //p')
  if [ -z "$dacl" ] || grep -qvE '^;;;(SY|BA|S-1-5-21-[0-9-]+)\)$' < <(grep -oE ';;;[^)]*\)' <<<"$dacl") ||
    ! grep -q 'OICI;FA;;;S-1-5-21-' <<<"$dacl"; then
    echo "  the bootstrapper's folder: ${dacl:-(not recorded)}" >&2
    return 1
  fi
}
# calls_were EXPECTED: whether the recorded calls are EXPECTED; shows them
# (on standard error, so it may run inside a check's condition) when not.
calls_were() {
  [ "$(recorded_calls)" = "$1" ] && return 0
  { echo "  recorded:"; recorded_calls | sed 's/^/    /'; } >&2
  return 1
}
# Ends whatever the last case left running in the prefix (holders, stand-ins).
end_prefix_processes() { wineserver -k 2>/dev/null || true; wineserver -w; }
# Through the user's proxy (the names resolve nowhere else), HTTPS to the
# address, then HTTPS to where it redirects.
first_fetch_call="proxy CONNECT runtime.qovin.test:443
fetch GET /fwlink (runtime.qovin.test)"
fetch_call="$first_fetch_call
proxy CONNECT download.qovin.test:443
fetch GET /MicrosoftEdgeWebview2Setup.exe (download.qovin.test)"
bootstrapper_calls='bootstrapper /silent /install'
# Folders the download left in the temporary folder.
leftover_downloads() { find "$WINEPREFIX/drive_c/users" -maxdepth 5 -name 'qovin-webview2-*' | wc -l; }

# --- A runtime registered per machine: the present branch, an upgrade, a running copy, the uninstall.
fresh_prefix setup-present
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 131.0.2903.70 /f >/dev/null 2>&1
run_setup "$test_setup" /S
check "runtime registered per machine: the older test build installs silently (exit $status), no window" \
  $([ "$status" -eq 0 ] && [ "$new_windows" -eq 0 ]; echo $?)
check "runtime registered per machine: nothing fetched" $([ -z "$(recorded_calls)" ]; echo $?)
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
  for _ in $(seq 300); do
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
end_prefix_processes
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
end_prefix_processes
run_setup "$program_folder/uninstall.exe" /S
check "silent uninstall (exit $status), no window" $([ "$status" -eq 0 ] && [ "$new_windows" -eq 0 ]; echo $?)
setup_checker removed "$WINEPREFIX" --data-kept && removed=0 || removed=1
check "after the uninstall nothing of ours is left but the data folder" "$removed"

# All users: the switch, in a setup started by an administrator (Wine's user is one).
run_setup "$setup" /S /ALLUSERS
setup_checker installed "$WINEPREFIX" "$exe" "$version" --all-users && complete=0 || complete=1
check "/ALLUSERS: installed silently (exit $status) into Program Files, all-users shortcuts, entry in HKLM" \
  $([ "$status" -eq 0 ] && [ "$complete" -eq 0 ]; echo $?)
# Started without /ALLUSERS, as a double click on it does: it knows its
# install from where it is.
run_setup "$WINEPREFIX/drive_c/Program Files/QOVIN智能助手/uninstall.exe" /S
setup_checker removed "$WINEPREFIX" --data-kept --all-users && removed=0 || removed=1
check "/ALLUSERS: its uninstall.exe started without /ALLUSERS (a double click; exit $status) removes the all-users install, leaving nothing of ours but the data folder" \
  $([ "$status" -eq 0 ] && [ "$removed" -eq 0 ]; echo $?)

# --- No runtime: the bootstrapper is fetched and run; then it is found per user.
fresh_prefix setup-missing
run_setup "$test_setup" /S
expected="$fetch_call"$'\n'"$bootstrapper_calls"
check "runtime missing: the bootstrapper is fetched over HTTPS only, within time limits, into a fresh folder only this user (and administrators) can write, its signature checked, and run silently (exit $status)" \
  $([ "$status" -eq 0 ] && calls_were "$expected" && [ "$(leftover_downloads)" -eq 0 ] &&
    bootstrapper_folder_private; echo $?)
forget_calls
run_setup "$test_setup" /S /NODESKTOPSHORTCUT
check "the runtime it installed (per user) is found the next time: nothing fetched (exit $status)" \
  $([ "$status" -eq 0 ] && [ -z "$(recorded_calls)" ]; echo $?)
setup_checker installed "$WINEPREFIX" "$exe" 0.0.1 --no-desktop-shortcut && declined=0 || declined=1
check "/NODESKTOPSHORTCUT over an install: the desktop shortcut is gone, the rest in place" "$declined"
# "My data": files the engine's processes still hold are waited for (6 s in
# the test build); files still held then are reported, not passed over.
mkdir -p "$data_folder" && echo "session" >"$data_folder/Cookies"
hold "$data_folder/Cookies" 60
run_uninstaller "$program_folder" /S /REMOVEUSERDATA
check "/REMOVEUSERDATA with a data file held throughout: exit 6 (got $status) after the bounded wait (${took} s, at least 6), the data folder kept" \
  $([ "$status" -eq 6 ] && [ "$took" -ge 6 ] && [ "$took" -lt 30 ] && [ -f "$data_folder/Cookies" ]; echo $?)
end_prefix_processes
run_setup "$test_setup" /S
hold "$data_folder/Cookies" 3
run_setup "$program_folder/uninstall.exe" /S /REMOVEUSERDATA
setup_checker removed "$WINEPREFIX" --data-removed && removed=0 || removed=1
check "silent uninstall with /REMOVEUSERDATA (exit $status), a data file held for a moment: it waits, then removes the data folder too" \
  $([ "$status" -eq 0 ] && [ "$removed" -eq 0 ]; echo $?)

# --- All users: the administrator's own per-user runtime does not count;
# the bootstrapper, run elevated, installs one per machine.
fresh_prefix setup-all-users
wine reg add "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" /v pv /t REG_SZ \
  /d 131.0.2903.70 /f >/dev/null 2>&1
export QOVIN_TEST_BOOTSTRAPPER=per-machine
run_setup "$test_setup" /S /ALLUSERS
unset QOVIN_TEST_BOOTSTRAPPER
check "/ALLUSERS with only a per-user runtime: the bootstrapper is fetched and run (exit $status)" \
  $([ "$status" -eq 0 ] && calls_were "$fetch_call"$'\n'"$bootstrapper_calls"; echo $?)
forget_calls
run_setup "$test_setup" /S /ALLUSERS
check "/ALLUSERS again: the per-machine runtime is found, nothing fetched (exit $status)" \
  $([ "$status" -eq 0 ] && [ -z "$(recorded_calls)" ]; echo $?)
# Every removal is checked: a program file held by another process is named,
# with exit status 6, instead of a success.
all_users_folder="$WINEPREFIX/drive_c/Program Files/QOVIN智能助手"
hold "$all_users_folder/qovin.exe" 60
run_uninstaller "$all_users_folder" /ALLUSERS /S
check "/ALLUSERS uninstall with the program file held: exit 6 (got $status), the file kept" \
  $([ "$status" -eq 6 ] && [ -f "$all_users_folder/qovin.exe" ]; echo $?)
end_prefix_processes
run_uninstaller "$all_users_folder" /ALLUSERS /S
setup_checker removed "$WINEPREFIX" --data-removed --all-users && removed=0 || removed=1
check "... and once it is free, the uninstall completes (exit $status)" \
  $([ "$status" -eq 0 ] && [ "$removed" -eq 0 ]; echo $?)
# The uninstaller hands an all-users run without administrator rights to an
# elevated copy through the checker, whose status it takes over. Wine's user
# is an administrator and gets no prompt, so here the hand-over passes the
# status through; declining the prompt needs a real Windows session.
set +e
elevated_output=$(wine 'C:\qovin-test\qovin_setup_check.exe' elevated 'C:\windows\system32\cmd.exe' '/c exit 7' 2>/dev/null)
elevated_status=$?
unstarted_output=$(wine 'C:\qovin-test\qovin_setup_check.exe' elevated 'C:\qovin-test\missing.exe' '' 2>/dev/null | tr -d '\r')
unstarted_status=$?
set -e
check "the checker's elevated run answers the program's own exit status (7, got $elevated_status) and says nothing" \
  $([ "$elevated_status" -eq 7 ] && [ -z "$elevated_output" ]; echo $?)
check "an elevated copy that cannot start is reported in words ($unstarted_status: $unstarted_output)" \
  $([ "$unstarted_status" -eq 2 ] && [ "$unstarted_output" = "no elevated copy could start (error 2)" ]; echo $?)

# --- No runtime, and getting one fails: the install finishes, exit status 4.
# A version "0.0.0.0" (what an uninstalled runtime leaves) counts as none.
fresh_prefix setup-failing
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 0.0.0.0 /f >/dev/null 2>&1
# failing_case SETTING EXPECTED-CALLS: the server (mode=MODE, see
# download_server.py) or the bootstrapper stand-in (NAME=VALUE) fails as
# SETTING says.
failing_case() {
  forget_calls
  local began=$(date +%s)
  case $1 in
    mode=*) echo "${1#mode=}" >"$signing/mode" ;;
    *) export "${1%%=*}=${1#*=}" ;;
  esac
  run_setup "$test_setup" /S
  case $1 in
    mode=*) echo signed >"$signing/mode" ;;
    *) unset "${1%%=*}" ;;
  esac
  local took=$(($(date +%s) - began))
  setup_checker installed "$WINEPREFIX" "$exe" 0.0.1 >/dev/null && complete=0 || complete=1
  check "$1: exit 4 (got $status) in ${took} s, no window, the calls made as expected, nothing left of the download, the install complete" \
    $([ "$status" -eq 4 ] && [ "$new_windows" -eq 0 ] && calls_were "$2" && [ "$(leftover_downloads)" -eq 0 ] &&
      [ "$complete" -eq 0 ] && [ "$took" -lt 30 ]; echo $?)
}
failing_case mode=not-found "$first_fetch_call"
# A server that never answers: the total limit (4 s in the test build) ends it.
failing_case mode=stall "$first_fetch_call"
# A redirect away from HTTPS is not followed.
failing_case mode=http-redirect "$first_fetch_call"
# More than the size limit is not downloaded.
failing_case mode=huge "$fetch_call"
failing_case QOVIN_TEST_BOOTSTRAPPER=fail "$fetch_call"$'\n'"$bootstrapper_calls"
# What was downloaded is not run unless the expected signer signed it, under
# the expected root, with no certificate of the chain revoked.
failing_case mode=unsigned "$fetch_call"
failing_case mode=other "$fetch_call"
failing_case mode=tampered "$fetch_call"
# (Its reason is checked with the checker alone below.)
failing_case mode=revoked "$fetch_call"
# Without the user's proxy the server's names do not resolve: the setup
# reaches nothing, so it was the proxy that carried the downloads above.
set_user_proxy 1
failing_case mode=signed ""
set_user_proxy 3 "127.0.0.1:$proxy_port"

# The checkers alone (tests/installer/checker_cases.sh), in a prefix of
# their own.
fresh_prefix setup-checkers
source tests/installer/checker_cases.sh
# The desktop's account: the setup's own here (Wine has one account), so
# neither a per-user install nor "My data" is refused.
set +e
desktop_output=$(wine 'C:\qovin-test\qovin_setup_check.exe' desktop-user 2>/dev/null | tr -d '\r')
desktop_status=$?
set -e
check "the checker finds the setup running as the desktop's user (exit $desktop_status, \"$desktop_output\")" \
  $([ "$desktop_status" -eq 0 ] && [ -z "$desktop_output" ]; echo $?)
# The last page's start when elevated: the desktop shell starts the program
# (Wine's notepad stands in for it) through IShellDispatch2.
windows_snapshot >"$work/windows-before"
set +e
wine 'C:\qovin-test\qovin_setup_check.exe' start-as-desktop-user 'C:\windows\system32\notepad.exe' >/dev/null 2>&1
shell_status=$?
set -e
shell_started=1
for _ in $(seq 300); do
  [ "$(windows_snapshot | comm -13 "$work/windows-before" - | wc -l)" -gt 0 ] && { shell_started=0; break; }
  sleep 0.1
done
check "the desktop shell starts a program for the setup (exit $shell_status), its window shows" \
  $([ "$shell_status" -eq 0 ] && [ "$shell_started" -eq 0 ]; echo $?)
end_prefix_processes

# --- Older Windows refused; the pages in the system's language.
source tests/installer/setup_floor_and_language.sh

# --- make installer with and without a signing certificate.
source tests/installer/signing_check.sh

wineserver -k 2>/dev/null || true
kill "$download_server_pid" 2>/dev/null || true
export WINEPREFIX=$test_windows_prefix
echo "Setup program tests took $(($(date +%s) - setup_started)) s"
