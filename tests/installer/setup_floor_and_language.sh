# The setup's Windows floor and its languages under Wine: sourced by
# tests/installer/setup_under_wine.sh, whose template prefix reports Windows 10
# version 1903 (Wine's "win10") and which provides fresh_prefix, run_setup,
# setup_checker, check and $setup.
#
# Which Windows a prefix plays: Wine's own Version setting (win7, win81,
# win10), or, with that setting removed, the version values under
# HKLM\...\Windows NT\CurrentVersion, which Wine then reports as they are.
# Each case first asks the prefix, through setup_probe.exe, which version
# programs see, so a case cannot pass on a prefix that plays another one.
#
# The language: Wine takes the UI language from the POSIX locale, and names
# files through it too, so the Chinese cases run under a zh_CN.UTF-8 locale
# compiled for this run into $work/locale (localedef, from Debian's
# `locales`; LOCPATH points there, nothing of the system's changes).

probe() { wine 'C:\qovin-test\setup_probe.exe' "$@" 2>/dev/null | tr -d '\r'; }
nt_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
# plays_windows SETTING: the Wine Version name, or MAJOR.MINOR.BUILD for a
# version Wine has no name for.
plays_windows() {
  if [[ $1 == *.*.* ]]; then
    local major=${1%%.*} rest=${1#*.}
    wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
    wine reg add "$nt_key" /v CurrentVersion /t REG_SZ /d "$major.${rest%%.*}" /f >/dev/null 2>&1
    wine reg add "$nt_key" /v CurrentBuild /t REG_SZ /d "${rest#*.}" /f >/dev/null 2>&1
    wine reg add "$nt_key" /v CurrentBuildNumber /t REG_SZ /d "${rest#*.}" /f >/dev/null 2>&1
    wine reg add "$nt_key" /v CurrentMajorVersionNumber /t REG_DWORD /d "$major" /f >/dev/null 2>&1
    wine reg add "$nt_key" /v CurrentMinorVersionNumber /t REG_DWORD /d "${rest%%.*}" /f >/dev/null 2>&1
    wine reg delete "$nt_key" /v CSDVersion /f >/dev/null 2>&1 || true
  else
    wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
  fi
  wineserver -w
}
installed_anything() {
  [ -e "$program_folder" ] || grep -qi 'Uninstall\\\\com.ai-qovin.dev' "$WINEPREFIX/user.reg"
}

# --- The floor: Windows 10 version 1903 (build 18362). An older Windows
# gets nothing installed and exit status 7, silently under /S; the floor
# itself installs.
fresh_prefix setup-floor
wine reg add "HKLM\\$runtime_key" /v pv /t REG_SZ /d 131.0.2903.70 /f >/dev/null 2>&1
# setting | the version programs then see
for row in "win7 6.1.7601" "win81 6.3.9600" "10.0.17763 10.0.17763"; do
  read -r setting expected <<<"$row"
  plays_windows "$setting"
  reported=$(probe version) || true
  run_setup "$setup" /S
  installed_anything && installed=1 || installed=0
  check "Windows $reported ($setting): the silent setup refuses it, exit 7 (got $status), no window, nothing installed" \
    $([ "$reported" = "$expected" ] && [ "$status" -eq 7 ] && [ "$new_windows" -eq 0 ] && [ "$installed" -eq 0 ]; echo $?)
done
plays_windows win10
reported=$(probe version) || true
run_setup "$setup" /S
setup_checker installed "$WINEPREFIX" "$exe" "$version" && complete=0 || complete=1
check "Windows $reported, the floor itself: the silent setup installs (exit $status)" \
  $([ "$reported" = 10.0.18362 ] && [ "$status" -eq 0 ] && [ "$complete" -eq 0 ]; echo $?)

# --- The languages. A zh_CN locale for Wine, made for this run.
locale_made=0
mkdir -p "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" >"$work/localedef.log" 2>&1 && locale_made=1 ||
  { echo "  localedef failed:"; sed 's/^/    /' "$work/localedef.log"; }
# in_locale LOCALE PROGRAM...: PROGRAM with Wine's UI language (and file
# names) from LOCALE. (A shell function is given the locale by assignment,
# and bash then warns that it cannot load it itself.)
in_locale() {
  local name=$1
  shift
  env LOCPATH="$work/locale" LC_ALL="$name" LANG="$name" "$@"
}
# What setup_probe shows, with the blanks that end a caption dropped.
probe_in() { in_locale "$@" 2>/dev/null | tr -d '\r' | sed 's/ *$//'; }

# Without /S, the refusal says why in the system's language, and OK ends the
# setup with the same status. setup_probe reads the message box and answers it.
plays_windows win7
# locale | the message's caption | a part of its text
while IFS='|' read -r name caption sentence; do
  in_locale "$name" wine "$setup" >/dev/null 2>&1 &
  setup_pid=$!
  shown=$(probe_in "$name" wine 'C:\qovin-test\setup_probe.exe' window 60 ok) || true
  for _ in $(seq 600); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
  # A setup that did not end on OK is ended, windows and all, before the next case.
  if kill -0 "$setup_pid" 2>/dev/null; then wineserver -k 2>/dev/null || true; fi
  set +e
  wait "$setup_pid"
  status=$?
  set -e
  grep -qxF "title: $caption" <<<"$shown" && grep -qxF "text: $sentence" <<<"$shown" && seen=0 || seen=1
  check "Windows 6.1 in locale $name: the refusal is shown (\"$caption\") in its language and OK ends the setup with exit 7 (got $status)" \
    $([ "$seen" -eq 0 ] && [ "$status" -eq 7 ]; echo $?)
  [ "$seen" -eq 0 ] || { echo "  shown:"; sed 's/^/    /' <<<"${shown:-(nothing)}"; }
done <<'EOF'
C.UTF-8|QOVIN智能助手 Setup|QOVIN智能助手 needs Windows 10 version 1903 or later. This computer has Windows 6.1 (build 7601), so nothing was installed.
zh_CN.UTF-8|QOVIN智能助手 安装|QOVIN智能助手 需要 Windows 10 1903 版或更高版本。这台电脑的 Windows 为 6.1（内部版本 7601），因此未安装任何内容。
EOF
plays_windows win10

# The first page in the system's language: its caption and its buttons.
# Traditional Chinese gets the Simplified pages (NSIS falls back on the
# language without its region before it falls back on the first one), any
# other language English. The UI language Wine
# reports for the locale is checked first. (The setup is ended from outside
# once read.)
while IFS='|' read -r name ui_language caption next_button cancel_button; do
  reported=$(probe_in "$name" wine 'C:\qovin-test\setup_probe.exe' ui-language) || true
  in_locale "$name" wine "$setup" >/dev/null 2>&1 &
  setup_pid=$!
  shown=$(probe_in "$name" wine 'C:\qovin-test\setup_probe.exe' window 60) || true
  wineserver -k 2>/dev/null || true
  wait "$setup_pid" 2>/dev/null || true
  [ "$reported" = "$ui_language" ] && grep -qxF "title: $caption" <<<"$shown" &&
    grep -qxF "text: $next_button" <<<"$shown" && grep -qxF "text: $cancel_button" <<<"$shown" && seen=0 || seen=1
  check "locale $name (UI language $reported): the first page is \"$caption\" with \"$next_button\" and \"$cancel_button\"" "$seen"
  [ "$seen" -eq 0 ] || { echo "  shown:"; sed 's/^/    /' <<<"${shown:-(nothing)}"; }
done <<'EOF'
C.UTF-8|0409|QOVIN智能助手 Setup|&Next >|Cancel
zh_CN.UTF-8|0804|QOVIN智能助手 安装|下一步(&N) >|取消(&C)
zh_TW.UTF-8|0404|QOVIN智能助手 安装|下一步(&N) >|取消(&C)
de_DE.UTF-8|0407|QOVIN智能助手 Setup|&Next >|Cancel
EOF

# A Chinese system's silent install: the shortcuts and the Installed apps
# entry carry the product's name, as in English.
run_setup "$program_folder/uninstall.exe" /S
{ LOCPATH="$work/locale" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 run_setup "$setup" /S; } 2>/dev/null
setup_checker installed "$WINEPREFIX" "$exe" "$version" && complete=0 || complete=1
check "locale zh_CN.UTF-8: the silent setup installs (exit $status) with every shortcut and the entry under the product's name" \
  $([ "$locale_made" -eq 1 ] && [ "$status" -eq 0 ] && [ "$complete" -eq 0 ]; echo $?)

# Its uninstaller, started as Installed apps starts it, speaks Chinese too.
in_locale zh_CN.UTF-8 wine "$program_folder/uninstall.exe" >/dev/null 2>&1 &
uninstall_pid=$!
shown=$(probe_in zh_CN.UTF-8 wine 'C:\qovin-test\setup_probe.exe' window 60) || true
wineserver -k 2>/dev/null || true
wait "$uninstall_pid" 2>/dev/null || true
grep -qxF "title: QOVIN智能助手 卸载" <<<"$shown" && grep -qxF "text: 取消(&C)" <<<"$shown" && seen=0 || seen=1
check "locale zh_CN.UTF-8: the uninstaller's first page is \"QOVIN智能助手 卸载\" with \"取消(&C)\"" "$seen"
[ "$seen" -eq 0 ] || { echo "  shown:"; sed 's/^/    /' <<<"${shown:-(nothing)}"; }
