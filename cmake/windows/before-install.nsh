; One copy of Velbora per machine, as Windows players expect: an earlier
; install, in this folder or another and of any version, is removed before
; this one is written. Its uninstaller runs in place (_?=) so that the
; installer can wait for it and read its exit code; it refuses while the game
; runs (before-uninstall.nsh), and then so does this installer.
${If} ${Silent}
  Call velbora_keep_newer
${EndIf}
ReadRegStr $R0 SHCTX "${VELBORA_UNINSTALL_KEY}" "UninstallString"
StrCmp $R0 "" velbora_installed_alone
  ; The registered command is the uninstaller's path in quotes
  StrCpy $R0 $R0 "" 1
  StrCpy $R0 $R0 -1
  StrLen $R1 "\Uninstall.exe"
  StrCpy $R1 $R0 -$R1
  ; What the earlier install made, read before its uninstaller deletes it: a
  ; silent run keeps the player's Start-menu folder, as the page does.
  ReadRegStr $R3 SHCTX "${VELBORA_UNINSTALL_KEY}" "StartMenu"
  ReadRegStr $R4 SHCTX "${VELBORA_VENDOR_KEY}" "${VELBORA_MADE_FOLDERS}"
  StrCmp $STARTMENU_FOLDER "" 0 +2
    ReadRegStr $STARTMENU_FOLDER SHCTX "${VELBORA_VENDOR_KEY}" "Start Menu Folder"
  ; The registered Uninstall.exe starts the uninstaller proper and ends: that
  ; one is run here, where there is one (earlier installs had only the one)
  IfFileExists "$R1\velbora-uninstall.exe" 0 +2
    StrCpy $R0 "$R1\velbora-uninstall.exe"
  ; Its folder deleted by hand, the earlier install is only a registration
  IfFileExists "$R0" velbora_remove_earlier
  DeleteRegKey SHCTX "${VELBORA_UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${VELBORA_VENDOR_KEY}"
  Goto velbora_earlier_removed
velbora_remove_earlier:
  ClearErrors
  ExecWait '"$R0" /S _?=$R1' $R2
  IfErrors velbora_earlier_stays
  StrCmp $R2 0 velbora_earlier_removed
  StrCmp $R2 3 0 velbora_earlier_stays
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "Velbora in $R1 could not be replaced: it is running. Close the game, then choose Retry." \
    /SD IDCANCEL IDRETRY velbora_remove_earlier
  Goto velbora_stop
velbora_earlier_stays:
  MessageBox MB_OK|MB_ICONSTOP "Velbora in $R1 could not be removed: its uninstaller failed. Nothing was installed." /SD IDOK
  StrCpy $R2 2
velbora_stop:
  Call velbora_give_up
velbora_earlier_removed:
  ; Run in place, the uninstaller can delete neither itself nor its folder;
  ; an uninstaller older than this installer leaves its shortcuts behind
  Delete "$R1\Uninstall.exe"
  Delete "$R1\velbora-uninstall.exe"
  !insertmacro velbora_remove_shortcuts $R3
  ${If} $R4 == ""
    StrCpy $R4 $R1
  ${EndIf}
  ${If} $R1 == $INSTDIR
    ; The folders the earlier install made are now this one's, unless this
    ; one made more (the shorter path lies higher)
    StrLen $R5 $R4
    StrLen $R6 $velbora_made_folders
    ${If} $R6 == 0
    ${OrIf} $R5 < $R6
      StrCpy $velbora_made_folders $R4
    ${EndIf}
  ${Else}
    ${GetParent} $R4 $R5
    !insertmacro velbora_remove_empty_folders $R1 $R5
  ${EndIf}
  SetOutPath "$INSTDIR"
velbora_installed_alone:
