; Finds a running copy of the installed program: a process whose image is
; $INSTDIR\qovin.exe. Its file cannot be replaced or removed while it runs,
; and a half-replaced install is worse than none. Matching the full path
; leaves alone a copy that another user runs from a folder of their own.

; Sets $R0 to 1 when such a process runs, else 0.
!macro FindRunningCopy UN
  Function ${UN}FindRunningCopy
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $R0 0
    ; TH32CS_SNAPPROCESS
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
    ${If} $1 P<> -1
      ; PROCESSENTRY32W on x64: 568 bytes, dwSize first, the process id at 8,
      ; szExeFile (260 UTF-16 units) at 44.
      System::Alloc 568
      Pop $2
      System::Call '*$2(i 568)'
      System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
      ${DoWhile} $3 <> 0
        System::Call '*$2(i, i, i .r4, i, p, i, i, i, i, i, &w260 .r5)'
        ${If} $5 == "${PROGRAM_EXE}"
          ; PROCESS_QUERY_LIMITED_INFORMATION
          System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r6'
          ${If} $6 P<> 0
            System::Call 'kernel32::QueryFullProcessImageNameW(p r6, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .r7'
            System::Call 'kernel32::CloseHandle(p r6)'
            ${If} $7 <> 0
            ${AndIf} $5 == "$INSTDIR\${PROGRAM_EXE}"
              StrCpy $R0 1
              ${Break}
            ${EndIf}
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
      ${Loop}
      System::Free $2
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
  FunctionEnd
!macroend
!insertmacro FindRunningCopy ""
!insertmacro FindRunningCopy "un."

; Asks the user to close the program until it is closed or they give up;
; a silent run stops at once with its own exit status.
!macro RefuseWhileRunning UN
  ${Do}
    Call ${UN}FindRunningCopy
    ${If} $R0 == 0
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel ${EXIT_RUNNING_COPY}
      Quit
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "$(ProgramRunning)" IDCANCEL`
      SetErrorLevel ${EXIT_RUNNING_COPY}
      Quit
    ${EndIf}
  ${Loop}
!macroend
