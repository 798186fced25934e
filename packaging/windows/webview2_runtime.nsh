; The WebView2 Runtime: found through the same registry facts the program's
; loader reads (the EdgeUpdate client keys' `pv` for the runtime and the
; preview channels, per machine in the 32-bit view and per user), and when
; none is there, Microsoft's Evergreen bootstrapper is fetched and run
; silently. Started without elevation it installs the runtime for this user.
;
; What is run was checked first: the download (qovin-setup-check.exe's,
; through WinHTTP with the system's proxy settings, as Edge itself connects)
; is HTTPS from end to end (redirects included) and bounded in time and
; size; it lands in a folder made for
; this run that only this user (elevated: only the administrators) can write,
; not in NSIS's shared plug-ins folder; and it runs only when it carries a
; valid Authenticode signature of Microsoft's (qovin-setup-check.exe, see
; setup_check/). Any failure leaves the install complete, without a runtime:
; exit status 4 with the reason in the details and the message.

; A connection (or a wait for data) not done within the first limit, or a
; download not finished within the second, ends the step.
!ifndef FETCH_CONNECT_SECONDS
  !define FETCH_CONNECT_SECONDS 30
!endif
!ifndef FETCH_TOTAL_SECONDS
  !define FETCH_TOTAL_SECONDS 300
!endif

; A `pv` names an installed version when it is dot-separated digit groups
; with a digit other than 0 ("0.0.0.0" is what an uninstall leaves behind).
; Sets $R1 to 1 for such a text in $R0, else 0.
Function IsInstalledVersion
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R1 0   ; a digit other than 0 seen
  StrCpy $3 0    ; the current group has a digit
  StrLen $1 $R0
  StrCpy $2 0
  ${DoWhile} $2 < $1
    StrCpy $0 $R0 1 $2
    ${If} $0 == "."
      ${If} $3 == 0
        StrCpy $R1 0
        ${Break}
      ${EndIf}
      StrCpy $3 0
    ${ElseIf} $0 S>= "0"
    ${AndIf} $0 S<= "9"
      StrCpy $3 1
      ${If} $0 != "0"
        StrCpy $R1 1
      ${EndIf}
    ${Else}
      StrCpy $3 0
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ${If} $3 == 0
    StrCpy $R1 0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; One channel's client key, per machine (32-bit view) then per user. For
; all users only the per-machine runtime counts: the administrator's own
; per-user runtime is of no use to anyone else.
!macro CheckRuntimeClient CLIENT_ID
  ${If} $R2 == ""
    ReadRegStr $R0 HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${CLIENT_ID}" "pv"
    Call IsInstalledVersion
    ${If} $R1 == 0
    ${AndIf} $AllUsers != 1
      ReadRegStr $R0 HKCU "Software\Microsoft\EdgeUpdate\Clients\${CLIENT_ID}" "pv"
      Call IsInstalledVersion
    ${EndIf}
    ${If} $R1 == 1
      StrCpy $R2 $R0
    ${EndIf}
  ${EndIf}
!macroend

; Sets $R2 to the version of the first runtime found, or "" when none is:
; the runtime, then the Beta, Dev and Canary channels, which the loader
; also accepts.
Function FindWebView2Runtime
  Push $R0
  Push $R1
  StrCpy $R2 ""
  !insertmacro CheckRuntimeClient "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro CheckRuntimeClient "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro CheckRuntimeClient "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro CheckRuntimeClient "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  Pop $R1
  Pop $R0
FunctionEnd

; Sets $RuntimeProblem from the checker's download status in $1 (main.cpp)
; and its reason in $4.
Function DescribeFetchFailure
  ${If} $1 == 3
    StrCpy $RuntimeProblem "$(FetchTimedOut)"
  ${ElseIf} $1 == 4
    StrCpy $RuntimeProblem "$(FetchNotHttps)"
  ${ElseIf} $1 == 5
    StrCpy $RuntimeProblem "$(FetchUnreachable)"
  ${ElseIf} $1 == 6
    StrCpy $RuntimeProblem "$(FetchInsecure)"
  ${ElseIf} $1 == "error"
    StrCpy $RuntimeProblem "$(FetchToolMissing)"
  ${Else}
    StrCpy $RuntimeProblem "$(FetchFailed)"
  ${EndIf}
FunctionEnd

; Fetches the bootstrapper into a private folder, checks its signature and
; runs it. Sets $RuntimeProblem when any of that fails; $1 is the last status.
Function FetchAndRunBootstrapper
  InitPluginsDir
  ; The checker is extracted where NSIS keeps its own plug-ins, which it
  ; loads from there anyway; what it vets goes elsewhere.
  File "/oname=$PLUGINSDIR\qovin-setup-check.exe" "${SETUP_CHECK_FILE}"
  System::Call 'ole32::CoCreateGuid(g .r2)'
  StrCpy $3 "$TEMP\qovin-webview2-$2"
  nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" private-folder "$3"'
  Pop $1
  Pop $4
  ${If} $1 != 0
    StrCpy $RuntimeProblem "$(NoPrivateFolder)"
    Return
  ${EndIf}
  StrCpy $0 "$3\MicrosoftEdgeWebview2Setup.exe"
  DetailPrint "$(RuntimeDownloading)"
  nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" download "${RUNTIME_BOOTSTRAPPER_URL}" "$0" ${FETCH_CONNECT_SECONDS} ${FETCH_TOTAL_SECONDS}'
  Pop $1
  Pop $4
  ${If} $1 != 0
    Call DescribeFetchFailure
  ${Else}
    nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" signature "$0"'
    Pop $1
    Pop $4
    ${If} $1 != 0
      StrCpy $RuntimeProblem "$(BootstrapperNotRun)"
    ${Else}
      DetailPrint "$(RuntimeInstalling)"
      ClearErrors
      ExecWait '"$0" /silent /install' $1
      ${If} ${Errors}
        StrCpy $RuntimeProblem "$(BootstrapperNotStarted)"
      ${ElseIf} $1 != 0
        StrCpy $RuntimeProblem "$(BootstrapperFailed)"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Delete "$0"
  RMDir "$3"
FunctionEnd

Function EnsureWebView2Runtime
  StrCpy $RuntimeMissing 0
  StrCpy $RuntimeProblem ""
  Call FindWebView2Runtime
  ${If} $R2 != ""
    DetailPrint "$(RuntimeInstalled)"
    Return
  ${EndIf}
  Call FetchAndRunBootstrapper
  ; The bootstrapper's exit status alone is not trusted: the runtime is
  ; there when the loader would find it.
  Call FindWebView2Runtime
  ${If} $R2 != ""
    DetailPrint "$(RuntimeInstalled)"
    Return
  ${EndIf}
  StrCpy $RuntimeMissing 1
  ${If} $RuntimeProblem == ""
    StrCpy $RuntimeProblem "$(RuntimeNotRegistered)"
  ${EndIf}
  DetailPrint "$(RuntimeMissingDetail)"
  MessageBox MB_ICONEXCLAMATION|MB_OK "$(RuntimeMissingMessage)" /SD IDOK
FunctionEnd
