; Every text of our own that the setup program and its uninstaller show or
; write to the details, in each language the setup speaks: English first (the
; fallback for any other system language), then Simplified Chinese. NSIS
; picks the language from the system's UI language before .onInit runs; the
; pages' own texts come from NSIS's language files (MUI2).
;
; The product name, the version, paths and the fetch address stay as they
; are in both languages. tests/installer/setup_texts_check.py checks that each
; text exists in both, with the same variables, and that no shown text is
; written outside this file.

; -------------------------------------------------------------- pages

LangString StartProgram ${LANG_ENGLISH} "Start ${PRODUCT_NAME}"
LangString StartProgram ${LANG_SIMPCHINESE} "启动 ${PRODUCT_NAME}"

LangString DesktopShortcutSection ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopShortcutSection ${LANG_SIMPCHINESE} "桌面快捷方式"

LangString UserDataSection ${LANG_ENGLISH} "My data (logins and storage)"
LangString UserDataSection ${LANG_SIMPCHINESE} "我的数据（登录信息和存储）"
; The same, naming the folder (set once the uninstaller knows it runs as the
; signed-in user).
LangString UserDataSectionNamed ${LANG_ENGLISH} "My data (logins and storage, $LOCALAPPDATA\${APP_IDENTIFIER})"
LangString UserDataSectionNamed ${LANG_SIMPCHINESE} "我的数据（登录信息和存储，$LOCALAPPDATA\${APP_IDENTIFIER}）"

; -------------------------------------------------------------- setup

; $0.$1 the version Windows reports, $2 its build.
LangString WindowsTooOld ${LANG_ENGLISH} "${PRODUCT_NAME} needs Windows 10 version 1903 or later. This computer has Windows $0.$1 (build $2), so nothing was installed."
LangString WindowsTooOld ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 需要 Windows 10 1903 版或更高版本。这台电脑的 Windows 为 $0.$1（内部版本 $2），因此未安装任何内容。"

LangString AllUsersNeedsAdministrator ${LANG_ENGLISH} "Installing for all users needs administrator rights: start the setup as administrator, or without /ALLUSERS to install for yourself."
LangString PerUserForAnotherAccount ${LANG_ENGLISH} "This setup installs ${PRODUCT_NAME} for one account, but $1. It would install into that account's profile, not yours. Start the setup without an administrator's password, or ask an administrator to install it for all users (/ALLUSERS). Nothing was changed."
LangString PerUserForAnotherAccount ${LANG_SIMPCHINESE} "此安装程序只为一个帐户安装 ${PRODUCT_NAME}，但 $1。它会安装到该帐户的配置文件中，而不是你的。请不要使用管理员密码运行安装程序，或请管理员为所有用户安装（/ALLUSERS）。未做任何更改。"
LangString AllUsersNeedsAdministrator ${LANG_SIMPCHINESE} "为所有用户安装需要管理员权限：请以管理员身份运行安装程序，或者不带 /ALLUSERS 运行，仅为你自己安装。"

LangString RunningFromFolder ${LANG_ENGLISH} "${PRODUCT_NAME} is running from $INSTDIR. Close it, or choose another folder."
LangString RunningFromFolder ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 正在从 $INSTDIR 运行。请关闭它，或选择其他文件夹。"

LangString ProgramRunning ${LANG_ENGLISH} "${PRODUCT_NAME} is running. Close it, then choose Retry."
LangString ProgramRunning ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 正在运行。请关闭它，然后选择“重试”。"

; -------------------------------------------------------------- WebView2 Runtime

; $R2 the runtime's version.
LangString RuntimeInstalled ${LANG_ENGLISH} "WebView2 Runtime $R2 is installed."
LangString RuntimeInstalled ${LANG_SIMPCHINESE} "已安装 WebView2 运行时 $R2。"

LangString RuntimeDownloading ${LANG_ENGLISH} "No WebView2 Runtime found; downloading its installer from Microsoft."
LangString RuntimeDownloading ${LANG_SIMPCHINESE} "未找到 WebView2 运行时，正在从 Microsoft 下载它的安装程序。"

LangString RuntimeInstalling ${LANG_ENGLISH} "Installing the WebView2 Runtime."
LangString RuntimeInstalling ${LANG_SIMPCHINESE} "正在安装 WebView2 运行时。"

; Why the runtime could not be installed: the end of RuntimeMissingDetail
; and of RuntimeMissingMessage. $1 is the installer's status, $4 the
; checker's own reason (in English).
LangString FetchTimedOut ${LANG_ENGLISH} "the download from Microsoft timed out (no connection within ${FETCH_CONNECT_SECONDS} s, or not finished within ${FETCH_TOTAL_SECONDS} s)"
LangString FetchTimedOut ${LANG_SIMPCHINESE} "从 Microsoft 下载超时（${FETCH_CONNECT_SECONDS} 秒内未能连接，或 ${FETCH_TOTAL_SECONDS} 秒内未能完成）"
LangString FetchNotHttps ${LANG_ENGLISH} "the download was sent to an address that is not HTTPS and was stopped"
LangString FetchNotHttps ${LANG_SIMPCHINESE} "下载被转到了非 HTTPS 地址，已停止"
LangString FetchUnreachable ${LANG_ENGLISH} "Microsoft's server could not be reached, directly or through the system's proxy: $4"
LangString FetchUnreachable ${LANG_SIMPCHINESE} "无法直接或通过系统代理连接到 Microsoft 的服务器：$4"
LangString FetchInsecure ${LANG_ENGLISH} "the secure connection to Microsoft's server failed: $4"
LangString FetchInsecure ${LANG_SIMPCHINESE} "与 Microsoft 服务器的安全连接失败：$4"
LangString FetchToolMissing ${LANG_ENGLISH} "the download could not be started"
LangString FetchToolMissing ${LANG_SIMPCHINESE} "无法开始下载"
LangString FetchFailed ${LANG_ENGLISH} "the download failed: $4"
LangString FetchFailed ${LANG_SIMPCHINESE} "下载失败：$4"
LangString NoPrivateFolder ${LANG_ENGLISH} "no private folder for the download could be made: $4"
LangString NoPrivateFolder ${LANG_SIMPCHINESE} "无法为下载创建专用文件夹：$4"
LangString BootstrapperNotRun ${LANG_ENGLISH} "the downloaded installer was not run: $4"
LangString BootstrapperNotRun ${LANG_SIMPCHINESE} "未运行下载的安装程序：$4"
LangString BootstrapperNotStarted ${LANG_ENGLISH} "Microsoft's installer could not be started"
LangString BootstrapperNotStarted ${LANG_SIMPCHINESE} "无法启动 Microsoft 的安装程序"
LangString BootstrapperFailed ${LANG_ENGLISH} "Microsoft's installer ended with status $1"
LangString BootstrapperFailed ${LANG_SIMPCHINESE} "Microsoft 的安装程序以状态 $1 结束"
LangString RuntimeNotRegistered ${LANG_ENGLISH} "Microsoft's installer finished, but no runtime is registered"
LangString RuntimeNotRegistered ${LANG_SIMPCHINESE} "Microsoft 的安装程序已完成，但没有注册任何运行时"

LangString RuntimeMissingDetail ${LANG_ENGLISH} "The WebView2 Runtime is missing: $RuntimeProblem."
LangString RuntimeMissingDetail ${LANG_SIMPCHINESE} "缺少 WebView2 运行时：$RuntimeProblem。"

LangString RuntimeMissingMessage ${LANG_ENGLISH} "${PRODUCT_NAME} is installed, but it cannot start yet: the Microsoft Edge WebView2 Runtime it needs is not on this computer, and installing it failed: $RuntimeProblem.$\r$\n$\r$\nInstall the Evergreen WebView2 Runtime from ${RUNTIME_BOOTSTRAPPER_URL} (or run this setup again when online), then start ${PRODUCT_NAME}."
LangString RuntimeMissingMessage ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 已安装，但暂时无法启动：这台电脑上没有它所需的 Microsoft Edge WebView2 运行时，而安装该运行时失败：$RuntimeProblem。$\r$\n$\r$\n请从 ${RUNTIME_BOOTSTRAPPER_URL} 安装 Evergreen 版 WebView2 运行时（或在联网时再次运行本安装程序），然后启动 ${PRODUCT_NAME}。"

; -------------------------------------------------------------- uninstaller

; $2 why no elevated copy ran (the checker's reason, in English).
LangString AllUsersRemovalNeedsAdministrator ${LANG_ENGLISH} "Removing ${PRODUCT_NAME} for all users needs administrator rights, and $2; nothing was removed. Start the uninstaller again and allow it to make changes, or ask an administrator."
LangString AllUsersRemovalNeedsAdministrator ${LANG_SIMPCHINESE} "为所有用户卸载 ${PRODUCT_NAME} 需要管理员权限，但未能取得（$2）；未删除任何内容。请再次运行卸载程序并允许它进行更改，或联系管理员。"

; $1 the data folder.
LangString WaitingForDataFolder ${LANG_ENGLISH} "Waiting for the web view's processes to let go of $1."
LangString WaitingForDataFolder ${LANG_SIMPCHINESE} "正在等待网页视图的进程释放 $1。"

; What could not be removed, listed in RemovalIncomplete*.
LangString DataOfAnotherAccountItem ${LANG_ENGLISH} "your data folder (the uninstaller runs as another account: $DataOwnerProblem)"
LangString DataOfAnotherAccountItem ${LANG_SIMPCHINESE} "你的数据文件夹（卸载程序以其他帐户运行：$DataOwnerProblem）"
LangString StartMenuShortcutItem ${LANG_ENGLISH} "the Start-menu shortcut"
LangString StartMenuShortcutItem ${LANG_SIMPCHINESE} "“开始”菜单快捷方式"
LangString DesktopShortcutItem ${LANG_ENGLISH} "the desktop shortcut"
LangString DesktopShortcutItem ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString InstalledAppsEntryItem ${LANG_ENGLISH} "the Installed apps entry"
LangString InstalledAppsEntryItem ${LANG_SIMPCHINESE} "“已安装的应用”中的条目"
LangString DataFilesInUseItem ${LANG_ENGLISH} "files of your data in $1 (still in use)"
LangString DataFilesInUseItem ${LANG_SIMPCHINESE} "$1 中你的数据文件（仍在使用）"

LangString RemovalIncompleteDetail ${LANG_ENGLISH} "Not removed: $RemovalProblems."
LangString RemovalIncompleteDetail ${LANG_SIMPCHINESE} "未删除：$RemovalProblems。"

LangString RemovalIncompleteMessage ${LANG_ENGLISH} "${PRODUCT_NAME} could not be removed completely. Not removed: $RemovalProblems.$\r$\n$\r$\nClose what may be using them and run the uninstaller again."
LangString RemovalIncompleteMessage ${LANG_SIMPCHINESE} "未能完全删除 ${PRODUCT_NAME}。未删除：$RemovalProblems。$\r$\n$\r$\n请关闭可能正在使用它们的程序，然后再次运行卸载程序。"
