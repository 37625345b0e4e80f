; What Windows runs to uninstall is Uninstall.exe (uninstall.nsi), which
; checks that the game does not run before it starts the uninstaller proper,
; velbora-uninstall.exe; so does the Start menu's Uninstall shortcut.
File "/oname=$INSTDIR\Uninstall.exe" "${VELBORA_UNINSTALL_EXE}"
WriteRegStr SHCTX "${VELBORA_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
WriteRegStr SHCTX "${VELBORA_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
${If} ${FileExists} "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk" "$INSTDIR\Uninstall.exe"
${EndIf}
; The uninstall entry as Windows lists it: where the game is, its size in KiB,
; and no Modify or Repair button, the flags as the DWORDs that Windows reads.
WriteRegStr SHCTX "${VELBORA_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
WriteRegDWORD SHCTX "${VELBORA_UNINSTALL_KEY}" "EstimatedSize" $R0
WriteRegDWORD SHCTX "${VELBORA_UNINSTALL_KEY}" "NoModify" 1
WriteRegDWORD SHCTX "${VELBORA_UNINSTALL_KEY}" "NoRepair" 1
${If} $velbora_made_folders != ""
  WriteRegStr SHCTX "${VELBORA_VENDOR_KEY}" "${VELBORA_MADE_FOLDERS}" $velbora_made_folders
${EndIf}
