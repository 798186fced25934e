; The WebView2 Runtime: found through the same registry facts the program's
; loader reads (the EdgeUpdate client keys' `pv` for the runtime and the
; preview channels, per machine in the 32-bit view and per user), and when
; none is there, Microsoft's Evergreen bootstrapper is fetched and run
; silently. Started without elevation it installs the runtime for this user.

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

; One channel's client key, per machine (32-bit view) then per user.
!macro CheckRuntimeClient CLIENT_ID
  ${If} $R2 == ""
    ReadRegStr $R0 HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${CLIENT_ID}" "pv"
    Call IsInstalledVersion
    ${If} $R1 == 0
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

Function EnsureWebView2Runtime
  StrCpy $RuntimeMissing 0
  Call FindWebView2Runtime
  ${If} $R2 != ""
    DetailPrint "WebView2 Runtime $R2 is installed."
    Return
  ${EndIf}
  InitPluginsDir
  StrCpy $0 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  DetailPrint "No WebView2 Runtime found; downloading its installer from Microsoft."
  nsExec::ExecToLog '"${FETCH_TOOL}" --output "$0" --fail --location --silent --show-error "${RUNTIME_BOOTSTRAPPER_URL}"'
  Pop $1
  ${If} $1 == 0
    DetailPrint "Installing the WebView2 Runtime."
    ClearErrors
    ExecWait '"$0" /silent /install' $1
    ${If} ${Errors}
      StrCpy $1 "error"
    ${EndIf}
    Delete "$0"
  ${Else}
    DetailPrint "The download failed ($1)."
  ${EndIf}
  ; The bootstrapper's exit status alone is not trusted: the runtime is
  ; there when the loader would find it.
  Call FindWebView2Runtime
  ${If} $R2 != ""
    DetailPrint "WebView2 Runtime $R2 is installed."
    Return
  ${EndIf}
  StrCpy $RuntimeMissing 1
  DetailPrint "The WebView2 Runtime is missing (status $1)."
  MessageBox MB_ICONEXCLAMATION|MB_OK "${PRODUCT_NAME} is installed, but it cannot start yet: the Microsoft Edge WebView2 Runtime it needs is not on this computer, and installing it failed (no connection to Microsoft, or its setup did not finish).$\r$\n$\r$\nInstall the Evergreen WebView2 Runtime from ${RUNTIME_BOOTSTRAPPER_URL} (or run this setup again when online), then start ${PRODUCT_NAME}." /SD IDOK
FunctionEnd
