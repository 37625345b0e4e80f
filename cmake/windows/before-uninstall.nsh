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
  ; The vendor's key holds only this game's folder: neither is left behind
  DeleteRegKey SHCTX "Software\Velbora developers\Velbora"
  DeleteRegKey /ifempty SHCTX "Software\Velbora developers"
