; Windows does not delete a running program: an uninstall around a running
; game would unregister it and leave velbora.exe behind. Deleting it first,
; before anything else is touched, tells whether the game runs.
velbora_uninstall:
  ClearErrors
  Delete "$INSTDIR\velbora.exe"
  IfErrors 0 velbora_not_running
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velbora is running. Close the game, then choose Retry." \
    /SD IDCANCEL IDRETRY velbora_uninstall
  SetErrorLevel 3
  Quit
velbora_not_running:
  ; Uninstall.exe, which started this copy, ends as soon as it has
  ${For} $R0 1 100
    ClearErrors
    Delete "$INSTDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ${ExitFor}
    ${EndIf}
    Sleep 100
  ${Next}
  ; The Start-menu folder the player chose (the uninstall entry's StartMenu,
  ; read above), and which folders the install made, for un.onUninstSuccess
  !insertmacro velbora_remove_shortcuts $START_MENU
  ReadRegStr $velbora_made_folders SHCTX "${VELBORA_VENDOR_KEY}" "${VELBORA_MADE_FOLDERS}"
  ; The vendor's key holds only this game's folder: neither is left behind
  DeleteRegKey SHCTX "${VELBORA_VENDOR_KEY}"
  DeleteRegKey /ifempty SHCTX "Software\Velbora developers"
