; The uninstaller's scope and its results.
;
; An all-users install lives in Program Files and HKLM, which only an
; administrator may change. Installed apps (and a double click on
; uninstall.exe) start the uninstaller as the signed-in user, so the
; uninstaller of such an install asks for elevation itself, through the
; system's prompt, and hands the whole run to the elevated copy. Which
; install it belongs to it learns from where it is (un.SelectScope), not from
; how it was started. When no
; elevated copy can run (the prompt was declined, the user is no
; administrator), nothing is changed and it ends with exit status 5.
;
; Every removal is checked: what could not be removed is named in the
; details and the message, and the run ends with exit status 6 instead of
; reporting success.

!ifndef DATA_WAIT_SECONDS
  ; How long "My data" waits for the engine's processes, which outlive the
  ; program by a few seconds, to let go of the files of the data folder.
  !define DATA_WAIT_SECONDS 15
!endif

Var RemovalProblems   ; what could not be removed, "; "-separated

; Records $0 as not removed when the error flag is set; clears it.
!macro NoteRemovalFailure WHAT
  ${If} ${Errors}
    ${If} $RemovalProblems != ""
      StrCpy $RemovalProblems "$RemovalProblems; "
    ${EndIf}
    StrCpy $RemovalProblems "$RemovalProblems${WHAT}"
  ${EndIf}
  ClearErrors
!macroend

; Elevated copy of this run, for an all-users uninstall started without
; administrator rights. Returns only when this process already has them.
Function un.ElevateForAllUsers
  ${If} $AllUsers != 1
    Return
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    Return
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\qovin-setup-check.exe" "${SETUP_CHECK_FILE}"
  ${GetParameters} $R0
  ; The elevated copy works in place on the install folder (_?= last), as
  ; this copy does.
  nsExec::ExecToStack '"$PLUGINSDIR\qovin-setup-check.exe" elevated "$EXEPATH" "$R0 _?=$INSTDIR"'
  Pop $1
  Pop $2
  ${If} $2 != ""
  ${OrIf} $1 == "error"
    MessageBox MB_ICONSTOP|MB_OK "$(AllUsersRemovalNeedsAdministrator)" /SD IDOK
    SetErrorLevel ${EXIT_NOT_ELEVATED}
  ${Else}
    SetErrorLevel $1
  ${EndIf}
  Quit
FunctionEnd

; Removes the user's data folder, waiting up to DATA_WAIT_SECONDS for files
; that the engine's processes still hold.
Function un.RemoveUserData
  StrCpy $1 "$LOCALAPPDATA\${APP_IDENTIFIER}"
  StrCpy $2 0
  ${Do}
    RMDir /r "$1"
    ${IfNot} ${FileExists} "$1\*.*"
      ClearErrors
      Return
    ${EndIf}
    ${If} $2 == 0
      DetailPrint "$(WaitingForDataFolder)"
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 > ${DATA_WAIT_SECONDS}
      ${Break}
    ${EndIf}
    Sleep 1000
  ${Loop}
  SetErrors
  !insertmacro NoteRemovalFailure "$(DataFilesInUseItem)"
FunctionEnd

; The end of every run that got this far: success, or exit status 6 with
; what was left.
Function un.ReportRemoval
  ${If} $RemovalProblems == ""
    Return
  ${EndIf}
  DetailPrint "$(RemovalIncompleteDetail)"
  MessageBox MB_ICONEXCLAMATION|MB_OK "$(RemovalIncompleteMessage)" /SD IDOK
  SetErrorLevel ${EXIT_INCOMPLETE_REMOVAL}
FunctionEnd
