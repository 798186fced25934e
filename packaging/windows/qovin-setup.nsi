; The Windows setup program: installs qovin.exe for the current user (no
; administrator prompt), or for all users when started elevated with
; /ALLUSERS; adds the Start-menu (and, unless declined, desktop) shortcut and
; the "Installed apps" entry; and makes sure a WebView2 Runtime is there,
; fetching Microsoft's Evergreen bootstrapper when it is not.
;
; makensis -INPUTCHARSET UTF8 -DPRODUCT_DEFINES=product.nsh -DOUT_FILE=setup.exe qovin-setup.nsi
;   PRODUCT_DEFINES  the generated product.nsh (name, version, identifier, files)
;   OUT_FILE         where the setup program goes
;   SETUP_CHECK_FILE qovin-setup-check.exe (setup_check/): private folder, download
;                    (WinHTTP, the system's proxy), signature check, elevated runs
;   RUNTIME_BOOTSTRAPPER_URL (test builds only) where the bootstrapper is fetched
;   FETCH_CONNECT_SECONDS, FETCH_TOTAL_SECONDS (test builds only) the download's time limits
;   SIGN_SCRIPT, SIGN_SETTINGS (signed builds) sign.sh and its settings: the
;                    uninstaller and the setup program are signed as written
;
; Command line:  /S silent   /D=FOLDER install folder (last, unquoted)
;   /ALLUSERS           install for every user (the setup must run elevated)
;   /NODESKTOPSHORTCUT  no desktop shortcut
; Uninstaller:   /S silent   /REMOVEUSERDATA  also delete the user's data folder
;
; Exit status (silent runs never show a window; these tell what happened):
;   0 installed (or uninstalled)
;   1 cancelled by the user (NSIS's own status)
;   2 stopped by an error NSIS reports itself
;   3 the program is running from the install folder; nothing was changed
;   4 installed, but no WebView2 Runtime could be installed: the program will
;     not start until one is
;   5 /ALLUSERS without administrator rights (uninstaller: an all-users
;     uninstall whose elevation was declined); nothing was changed
;   6 (uninstaller) not everything could be removed; the details name it
;   7 Windows is older than Windows 10 version 1903 (build 18362), which the
;     program needs; nothing was changed
;   8 a per-user install started as another account than the one signed in
;     to the desktop (an administrator's password typed into the user's
;     elevation prompt): it would go to that account's profile; nothing was
;     changed
;
; The pages and every text of ours are in English or Simplified Chinese,
; whichever the system's UI language is (English for any other language);
; the texts are in setup_texts.nsh.

Unicode true
Target amd64-unicode
!include /CHARSET=UTF8 "${PRODUCT_DEFINES}"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinVer.nsh"

!define PROGRAM_EXE "qovin.exe"
!define UNINSTALLER_EXE "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_IDENTIFIER}"
; Microsoft's permanent link to the Evergreen WebView2 Runtime bootstrapper.
!ifndef RUNTIME_BOOTSTRAPPER_URL
  !define RUNTIME_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif

!define EXIT_RUNNING_COPY 3
!define EXIT_RUNTIME_MISSING 4
!define EXIT_NOT_ELEVATED 5
!define EXIT_INCOMPLETE_REMOVAL 6
!define EXIT_WINDOWS_TOO_OLD 7
!define EXIT_ANOTHER_ACCOUNT 8
; The first Windows whose System32 holds icu.dll, which the program loads at
; start: Windows 10 version 1903.
!define OLDEST_WINDOWS_BUILD 18362

Name "${PRODUCT_NAME}"
OutFile "${OUT_FILE}"
!ifdef SIGN_SCRIPT
  ; Each must succeed, or makensis fails rather than ship an unsigned file.
  !uninstfinalize 'bash "${SIGN_SCRIPT}" "${SIGN_SETTINGS}" "%1"' = 0
  !finalize 'bash "${SIGN_SCRIPT}" "${SIGN_SETTINGS}" "%1"' = 0
!endif
; Per-user by default: the folder is the user's own, so no elevation.
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

; The setup program's own version record, as the shell shows it.
VIProductVersion "${PRODUCT_VERSION}.0"
VIFileVersion "${PRODUCT_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PRODUCT_PUBLISHER}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(StartProgram)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgramAsUser

!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseFolderInUse
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one for a system whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

Var AllUsers          ; 1 with /ALLUSERS
Var RuntimeMissing    ; 1 when the install ends without a WebView2 Runtime
Var RuntimeProblem    ; why, in words
Var DataOwnerProblem  ; (uninstaller) why "My data" is not this account's to remove, or ""
Var DataRequested     ; (uninstaller) 1 with /REMOVEUSERDATA

!include "running_copy.nsh"
!include "webview2_runtime.nsh"
!include "uninstall_scope.nsh"
!include /CHARSET=UTF8 "setup_texts.nsh"

; Per-user: the current user's folders and HKCU. All users: Program Files,
; the all-users Start menu and desktop, and HKLM. SHCTX follows the choice.
!macro SelectScope UN
  Function ${UN}SelectScope
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
      StrCpy $AllUsers 1
    ${Else}
      StrCpy $AllUsers 0
    ${EndIf}
    !if "${UN}" == "un."
      ; The uninstaller knows its install by where it is: the all-users
      ; entry names this folder. So a double click on uninstall.exe, or any
      ; other start without /ALLUSERS, still removes (and elevates for) an
      ; all-users install.
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $R1 != ""
      ${AndIf} $R1 == $INSTDIR
        StrCpy $AllUsers 1
      ${EndIf}
    !endif
    ${If} $AllUsers == 1
      SetShellVarContext all
    ${Else}
      SetShellVarContext current
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro SelectScope ""
!insertmacro SelectScope "un."

Section "${PRODUCT_NAME}" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; Over an older version the files are replaced in place; the user's data
  ; folder is elsewhere and never touched here.
  File "/oname=${PROGRAM_EXE}" "${PROGRAM_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER_EXE}"
  ; The program sets no AppUserModelID of its own, so the shortcut sets none.
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${PROGRAM_EXE}" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; The uninstaller learns the scope from its command line.
  StrCpy $0 ""
  ${If} $AllUsers == 1
    StrCpy $0 " /ALLUSERS"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_EXE}"$0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_EXE}"$0 /S'
SectionEnd

Section "$(DesktopShortcutSection)" SectionDesktopShortcut
  CreateShortcut "$DESKTOP\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${PROGRAM_EXE}" 0
SectionEnd

Section "-WebView2 Runtime"
  ; After the other sections, so an upgrade that declines the desktop
  ; shortcut loses the one an older install made.
  ${IfNot} ${SectionIsSelected} ${SectionDesktopShortcut}
    Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  ${EndIf}
  Call EnsureWebView2Runtime
SectionEnd

Function .onInit
  ; Before anything else: on an older Windows the program could only end
  ; with its start-up failure, so nothing is installed there at all.
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} ${OLDEST_WINDOWS_BUILD}
    ${WinVerGetMajor} $0
    ${WinVerGetMinor} $1
    ${WinVerGetBuild} $2
    MessageBox MB_ICONSTOP|MB_OK "$(WindowsTooOld)" /SD IDOK
    SetErrorLevel ${EXIT_WINDOWS_TOO_OLD}
    Quit
  ${EndIf}
  SetRegView 64
  ; /D= has already replaced the default folder when it was given. Compared
  ; before the scope is chosen: for all users $LOCALAPPDATA names another folder.
  StrCpy $R2 "custom"
  ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
    StrCpy $R2 "default"
  ${EndIf}
  Call SelectScope
  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_ICONSTOP|MB_OK "$(AllUsersNeedsAdministrator)" /SD IDOK
      SetErrorLevel ${EXIT_NOT_ELEVATED}
      Quit
    ${EndIf}
    ${If} $R2 == "default"
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT_NAME}"
    ${EndIf}
  ${Else}
    ; A per-user install goes to the profile of the account the setup runs
    ; as: refused when that is not the desktop's user.
    InitPluginsDir
    File "/oname=$PLUGINSDIR\qovin-setup-check.exe" "${SETUP_CHECK_FILE}"
    nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" desktop-user'
    Pop $0
    Pop $1
    ${If} $0 == 1
      MessageBox MB_ICONSTOP|MB_OK "$(PerUserForAnotherAccount)" /SD IDOK
      SetErrorLevel ${EXIT_ANOTHER_ACCOUNT}
      Quit
    ${EndIf}
  ${EndIf}
  ; An upgrade goes where the installed version is, unless /D says otherwise.
  ${If} $R2 == "default"
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetParameters} $R0
  ${GetOptions} $R0 "/NODESKTOPSHORTCUT" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionDesktopShortcut}
  ${EndIf}
  !insertmacro RefuseWhileRunning ""
FunctionEnd

; The directory page: a copy running from the folder just chosen stops the
; page there, as one in the starting folder stopped the setup.
Function RefuseFolderInUse
  Call FindRunningCopy
  ${If} $R0 == 1
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(RunningFromFolder)"
    Abort
  ${EndIf}
FunctionEnd

; The finish page's "Start": a host of remote web content never runs with an
; administrator's token. An elevated setup (for all users, or started as
; administrator) asks the desktop's own shell (IShellDispatch2::ShellExecute,
; qovin-setup-check.exe) to start the program, as the signed-in user with
; the shell's token; when the shell cannot, nothing is started. Otherwise
; the setup starts it itself.
Function StartProgramAsUser
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    InitPluginsDir
    File "/oname=$PLUGINSDIR\qovin-setup-check.exe" "${SETUP_CHECK_FILE}"
    nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" start-as-desktop-user "$INSTDIR\${PROGRAM_EXE}"'
    Pop $0
    Pop $1
  ${Else}
    Exec '"$INSTDIR\${PROGRAM_EXE}"'
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  ${If} $RuntimeMissing == 1
    SetErrorLevel ${EXIT_RUNTIME_MISSING}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------- uninstall

; Each removal is checked (uninstall_scope.nsh); a file that is not there
; any more is no failure, and the folder stays when it holds files of the
; user's own.
Section "un.${PRODUCT_NAME}"
  SectionIn RO
  ClearErrors
  Delete "$INSTDIR\${PROGRAM_EXE}"
  !insertmacro NoteRemovalFailure "$INSTDIR\${PROGRAM_EXE}"
  Delete "$INSTDIR\${UNINSTALLER_EXE}"
  !insertmacro NoteRemovalFailure "$INSTDIR\${UNINSTALLER_EXE}"
  RMDir "$INSTDIR"
  ClearErrors
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  !insertmacro NoteRemovalFailure "$(StartMenuShortcutItem)"
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  !insertmacro NoteRemovalFailure "$(DesktopShortcutItem)"
  ; (DeleteRegKey also sets the error flag for a key that is already gone.)
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ClearErrors
  EnumRegValue $0 SHCTX "${UNINSTALL_KEY}" 0
  ${IfNot} ${Errors}
    SetErrors
  ${Else}
    ClearErrors
  ${EndIf}
  !insertmacro NoteRemovalFailure "$(InstalledAppsEntryItem)"
SectionEnd

; Logins and site storage live in the user's own data folder, which the web
; view keeps outside the install folder. Off unless the user asks.
Section /o "un.$(UserDataSection)" SectionRemoveUserData
  SetShellVarContext current
  Call un.RemoveUserData
SectionEnd

Section "-un.Data of another account"
  ; /REMOVEUSERDATA from an uninstaller that runs as another account than
  ; the desktop's: that account's folder is not the user's, so nothing is
  ; removed and the run says so.
  ${If} $DataOwnerProblem != ""
  ${AndIf} $DataRequested == 1
    SetErrors
    !insertmacro NoteRemovalFailure "$(DataOfAnotherAccountItem)"
  ${EndIf}
SectionEnd

Section "-un.Report"
  Call un.ReportRemoval
SectionEnd

; "My data" names the data folder it removes, and is offered only when the
; uninstaller runs as the account signed in to the desktop: run as another
; (an administrator's password typed into the user's prompt), the folder it
; would reach is that account's, not the user's.
; (After the sections: it names them.)
Function un.OfferUserData
  StrCpy $DataOwnerProblem ""
  InitPluginsDir
  File "/oname=$PLUGINSDIR\qovin-setup-check.exe" "${SETUP_CHECK_FILE}"
  nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" desktop-user'
  Pop $0
  Pop $1
  ${If} $0 == 1
    StrCpy $DataOwnerProblem $1
    !insertmacro UnselectSection ${SectionRemoveUserData}
    SectionSetText ${SectionRemoveUserData} ""
    Return
  ${EndIf}
  SetShellVarContext current
  SectionSetText ${SectionRemoveUserData} "$(UserDataSectionNamed)"
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  Call un.SelectScope
  Call un.ElevateForAllUsers
  StrCpy $DataRequested 0
  ClearErrors
  ${GetParameters} $R0
  ${GetOptions} $R0 "/REMOVEUSERDATA" $R1
  ${IfNot} ${Errors}
    StrCpy $DataRequested 1
    !insertmacro SelectSection ${SectionRemoveUserData}
  ${EndIf}
  Call un.OfferUserData
  !insertmacro RefuseWhileRunning "un."
FunctionEnd
