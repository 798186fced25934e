#!/usr/bin/env bash
# Builds qovin.exe and the cross-built Windows tests, then runs them under
# Wine on a virtual display:
#   1. the GoogleTest program of the Windows backend (window, platform,
#      WebView2 declarations, runtime discovery, the whole application on
#      the scripted engine), with the stand-in icu.dll in System32;
#   2. the header settings of qovin.exe, read back from the file, and its
#      size against the goal (docs/performance.md; how it was met:
#      docs/performance-history.md, "qovin.exe size");
#   3. qovin.exe itself, where Wine has no icu.dll: exit status 101, the fatal
#      report on standard error, nothing on standard output, no window left;
#   4. qovin.exe with a stand-in icu.dll in System32, so start-up reaches the
#      window and the WebView2 runtime search, which finds no runtime: exit
#      status 101, the loader's text on the debugger output (Wine shows it
#      on its "seh" warning channel), the data folder
#      created under the user's local application data;
#   5. every row of the header and resource tables read back from qovin.exe
#      (tests/windows/pe_check.py, which prints the file's properties), the
#      faults that checker must catch, and the window icon's compiled pixels
#      against the icon resource's PNG (tests/windows/icon_check.py);
#   6. the setup program (make installer): its header and resources, then
#      silent installs, an upgrade, uninstalls and the WebView2 Runtime step
#      (a download through the user's proxy from a local HTTPS server, its
#      limits, private folder, signature check with root and revocation, with
#      downloads signed for the test by osslsigncode) in fresh prefixes
#      (tests/installer/setup_under_wine.sh); then Windows older than 10
#      version 1903 refused, and the pages in English or Chinese by the
#      system's language (tests/installer/setup_floor_and_language.sh, which
#      compiles a zh_CN locale with Debian's `locales`).
# Installs what it needs (Debian packages). Prints "N passed, N failed".
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# Wine names folders (the product's Chinese one among them) through the POSIX
# locale: without a UTF-8 one the setup tests cannot install. C.UTF-8 is
# always there, whatever the caller has set.
export LC_ALL=C.UTF-8
cd "$root"
jobs=${JOBS:-2}
started=$(date +%s)

bash scripts/install-deps.sh
packages=(wine wine64 xvfb xauth x11-utils nsis openssl osslsigncode locales)
bash scripts/apt-install-missing.sh "${packages[@]}"

# Unsigned, whatever an earlier `make installer SIGN_CERT=...` left in the
# cache (tests/installer/signing_check.sh signs on its own).
cmake --preset windows-tests -DQOVIN_SIGN_CERT= -DQOVIN_SIGN_KEY=
cmake --build --preset windows-tests -j "$jobs"
cmake --build --preset windows-tests -j "$jobs" --target installer installer-test
build="$root/build/windows"
exe="$build/src/window/win32/qovin.exe"
stub_icu="$build/tests/windows/icu.dll"
echo "qovin.exe: $(stat -c %s "$exe") bytes"

# A private prefix, made once and reused, on a virtual display of its own
# (scripts/wine-prefix.sh, which also turns Wine's crash debugger off: a
# crashed test program ends at once instead of waiting in winedbg).
source scripts/wine-prefix.sh
work=$(mktemp -d)
cleanup() {
  rm -f "$WINEPREFIX/drive_c/windows/system32/icu.dll"
  wine_prefix_down
  [ -n "${download_server_pid:-}" ] && kill "$download_server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix_started=$(date +%s)
wine_prefix_up "$build"
echo "Wine prefix ready in $(($(date +%s) - prefix_started)) s"

source scripts/check-tally.sh

# 1. The GoogleTest program. Its whole-program tests start the application,
# which needs icu.dll as every supported Windows has it; the stand-in serves
# (what qovin.exe does without it is step 3).
# A program that crashes or hangs is named with the test it had started.
cp "$stub_icu" "$WINEPREFIX/drive_c/windows/system32/icu.dll"
gtest_status=0
run_windows_gtest "$work/gtest.log" 600 || gtest_status=$?
rm -f "$WINEPREFIX/drive_c/windows/system32/icu.dll"
grep -E "^\[( +OK|  FAILED|  PASSED|==========)" "$work/gtest.log" | grep -v "^\[       OK" || true
grep -E ": Failure.?$" -A6 "$work/gtest.log" | head -60 || true
check "GoogleTest program of the Windows backend under Wine (exit $gtest_status)" "$gtest_status"

# 1b. The host's page the window draws itself speaks the user's UI language,
# which Wine takes from the locale: the one test again, in Chinese and in
# English (a zh_CN locale made for this run; bash would warn that it cannot
# load it itself).
mkdir -p "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" >/dev/null 2>&1 || true
cp "$stub_icu" "$WINEPREFIX/drive_c/windows/system32/icu.dll"
for run in "zh_CN.UTF-8 zh" "C.UTF-8 en"; do
  read -r locale language <<<"$run"
  language_status=0
  (
    export LOCPATH="$work/locale" LC_ALL="$locale" LANG="$locale" QOVIN_EXPECTED_LANGUAGE="$language"
    run_windows_gtest "$work/language.log" 120 --gtest_filter=NativeHostPageTest.ItsWordsAreInTheUsersLanguage
  ) 2>/dev/null || language_status=$?
  # Ran, not skipped: the test skips itself without the expected language.
  grep -q '^\[  PASSED  \] 1 test' "$work/language.log" && ! grep -q 'SKIPPED' "$work/language.log" ||
    language_status=${language_status/#0/1}
  grep -E ": Failure.?$" -A4 "$work/language.log" | head -20 || true
  check "the window's own host page in locale $locale: its words in $language (exit $language_status)" "$language_status"
done
rm -f "$WINEPREFIX/drive_c/windows/system32/icu.dll"

# 2. Header settings, read back from the file.
header=$(x86_64-w64-mingw32-objdump -p "$exe")
header_ok=0
for expected in "Subsystem		00000002	(Windows GUI)" "MajorSubsystemVersion	6" "MinorSubsystemVersion	0" \
  "MajorOSystemVersion	6" "MinorOSystemVersion	0" "HIGH_ENTROPY_VA" "DYNAMIC_BASE" "NX_COMPAT" \
  "TERMINAL_SERVICE_AWARE" "large address aware" "SizeOfStackReserve	0000000000100000" "symbols stripped"; do
  grep -qF "$expected" <<<"$header" || { echo "  header lacks: $expected"; header_ok=1; }
done
grep -q "^ *[0-9]* \.reloc" < <(x86_64-w64-mingw32-objdump -h "$exe") || { echo "  no .reloc section"; header_ok=1; }
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
echo "  imports: $imports"
grep -qE "icu|libstdc|libgcc|libwinpthread|webview2" <<<"$imports" && { echo "  unexpected import"; header_ok=1; }
check "qovin.exe header: GUI 6.0, ASLR (high entropy, relocatable), large addresses, DEP, TS aware, 1 MiB stack, stripped, one file" "$header_ok"
exe_size=$(stat -c %s "$exe")
check "qovin.exe is at most 1,500,000 bytes ($exe_size)" $([ "$exe_size" -le 1500000 ]; echo $?)

windows_snapshot() { { xwininfo -root -children 2>/dev/null || true; } | awk '/^ +0x/ {print $1}' | sort; }

# Runs qovin.exe once as a user would start it, with the given environment
# settings, and checks what every start that cannot succeed must do: end by
# itself with the fatal exit status, write nothing to standard output and
# leave no window or dialog. Leaves the status and the two outputs in
# $status and $work/{stdout,stderr} for the checks of the case.
run_qovin_to_its_fatal_end() {  # WHAT [NAME=VALUE...]
  local what=$1
  shift
  windows_snapshot >"$work/windows-before"
  set +e
  env "$@" timeout 60 wine "$exe" >"$work/stdout" 2>"$work/stderr"
  status=$?
  set -e
  wineserver -w
  windows_snapshot >"$work/windows-after"
  echo "  exit status $status; stderr: $(grep -v ":seh:" "$work/stderr" || true)"
  check "qovin.exe $what ends by itself with exit status 101" $([ "$status" -eq 101 ]; echo $?)
  check "nothing on standard output" $([ ! -s "$work/stdout" ]; echo $?)
  local new_windows
  new_windows=$(comm -13 "$work/windows-before" "$work/windows-after" | wc -l)
  check "no window or dialog left behind ($new_windows new)" $([ "$new_windows" -eq 0 ]; echo $?)
}

# 3. qovin.exe without icu.dll.
run_qovin_to_its_fatal_end "without icu.dll"
check "its fatal report is on standard error" \
  $(grep -q "^error while running the application: failed to load the system's icu.dll" "$work/stderr"; echo $?)

# 4. qovin.exe with a stand-in icu.dll: start-up reaches WebView2, which Wine lacks.
appdata=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
data_folder="$(winepath -u "$appdata" 2>/dev/null)/com.ai-qovin.dev"
rm -rf "$data_folder"
cp "$stub_icu" "$WINEPREFIX/drive_c/windows/system32/icu.dll"
run_qovin_to_its_fatal_end "without a WebView2 Runtime" WINEDEBUG=-all,warn+seh
rm -f "$WINEPREFIX/drive_c/windows/system32/icu.dll"
check "its fatal report names the failed WebView2 environment" \
  $(grep -q "^error while running the application: failed to create the WebView2 environment: " "$work/stderr"; echo $?)
check "the loader's text went to the debugger output" \
  $(grep -q "WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation. No runtime is registered." \
    "$work/stderr"; echo $?)
check "the data folder com.ai-qovin.dev was created in local application data" \
  $([ -d "$data_folder" ]; echo $?)

# 5. Header and resources, the checker's own fault cases, one icon picture.
set +e
python3 -B tests/windows/pe_check.py "$exe" | grep -v "^ok   - "
pe_status=${PIPESTATUS[0]}
python3 -B tests/windows/pe_check_faults.py "$exe" | grep -v "^ok   - "
faults_status=${PIPESTATUS[0]}
wine "$build/tests/windows/icon_pixels_dump.exe" "$(winepath -w "$work/icon.rgba")"
dump_status=$?
python3 -B tests/windows/icon_check.py "$exe" "$work/icon.rgba"
icon_status=$?
set -e
check "qovin.exe header and resources: every row (tests/windows/pe_check.py)" "$pe_status"
check "the resource checker catches each damaged copy (tests/windows/pe_check_faults.py)" "$faults_status"
check "window icon pixels dumped from the compiled program (exit $dump_status)" "$dump_status"
check "window icon pixels equal icon resource 1's PNG (tests/windows/icon_check.py)" "$icon_status"

# 6. The setup program.
source tests/installer/setup_under_wine.sh

echo "Windows tests took $(($(date +%s) - started)) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
