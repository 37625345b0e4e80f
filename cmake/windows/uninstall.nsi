; Uninstall.exe, what Windows runs to remove Velbora. NSIS's uninstaller
; (velbora-uninstall.exe) must run from a copy of itself in Temp to delete its
; own folder, and when it makes that copy on its own, it ends with status 0
; before any of its code has run. So this program makes the copy: first it
; checks that the game does not run, so that a silent caller sees a refusal
; in its exit status (3), and then it hands off and ends.
; makensis -DOUTFILE=... -DICON=... uninstall.nsi
Unicode true
Target amd64-unicode
Name Velbora
Caption "Velbora Uninstall"
OutFile "${OUTFILE}"
Icon "${ICON}"
RequestExecutionLevel admin
SilentInstall silent
SetDateSave off

!include LogicLib.nsh
!include FileFunc.nsh

Section
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/S" $R1
  ${IfNot} ${Errors}
    ; Silent, nobody can be asked to close the game: Windows does not delete
    ; a running program, so deleting it tells whether the game runs. (Run
    ; interactively, the uninstaller asks the player, and may be cancelled.)
    ClearErrors
    Delete "$EXEDIR\velbora.exe"
    ${If} ${Errors}
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${EndIf}
  StrCpy $R2 "$TEMP\velbora-uninstall.exe"
  ClearErrors
  CopyFiles /SILENT "$EXEDIR\velbora-uninstall.exe" $R2
  ${IfNot} ${Errors}
    ; As NSIS does with its own copy: Windows deletes it at its next start
    System::Call 'kernel32::MoveFileExW(w R2, p 0, i 4)'
    Exec '"$R2" $R0 _?=$EXEDIR'
  ${EndIf}
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Velbora's uninstaller could not be started from $TEMP." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd
