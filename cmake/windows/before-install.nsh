; One copy of Velbora per machine, as Windows players expect: an earlier
; install, in this folder or another and of any version, is removed before
; this one is written. Its uninstaller runs in place (_?=) so that the
; installer can wait for it and read its exit code; it refuses while the game
; runs (before-uninstall.nsh), and then so does this installer.
ReadRegStr $R0 SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora" "UninstallString"
StrCmp $R0 "" velbora_installed_alone
  ; The registered command is the uninstaller's path in quotes
  StrCpy $R0 $R0 "" 1
  StrCpy $R0 $R0 -1
  StrLen $R1 "\Uninstall.exe"
  StrCpy $R1 $R0 -$R1
velbora_remove_earlier:
  ClearErrors
  ExecWait '"$R0" /S _?=$R1' $R2
  IfErrors velbora_earlier_stays
  StrCmp $R2 0 velbora_earlier_removed
velbora_earlier_stays:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "Velbora in $R1 could not be replaced: it is running. Close the game, then choose Retry." \
    /SD IDCANCEL IDRETRY velbora_remove_earlier
  ; Nothing of this install is written: only the folder just made goes, if
  ; empty, once it is no longer the installer's working folder
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  SetErrorLevel 3
  Quit
velbora_earlier_removed:
  ; Run in place, the uninstaller can delete neither itself nor its folder
  Delete "$R1\Uninstall.exe"
  RMDir "$R1"
  SetOutPath "$INSTDIR"
velbora_installed_alone:
