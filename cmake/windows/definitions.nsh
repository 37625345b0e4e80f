; What the installer and its uninstaller share: the registry keys they keep,
; how they tidy up the folders they made, and what runs before the install.
!include LogicLib.nsh
!include WordFunc.nsh
!include FileFunc.nsh

!define VELBORA_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora"
!define VELBORA_VENDOR_KEY "Software\Velbora developers\Velbora"
; The vendor key's value naming the topmost folder that the install made for
; the game's folder: the uninstaller removes it, and those between, when empty.
!define VELBORA_MADE_FOLDERS "Folders Made From"

; Removes FOLDER and then each folder above it while they are empty or gone,
; stopping before STOP, which lies above FOLDER. (Paths are taken apart as
; text: GetFullPathName gives nothing for a folder that is gone.)
!macro velbora_remove_empty_folders FOLDER STOP
  StrCpy $R8 "${STOP}"
  StrCpy $R9 "${FOLDER}"
  ${DoUntil} $R9 == $R8
    RMDir $R9
    ${IfThen} ${FileExists} "$R9\*.*" ${|} ${ExitDo} ${|}
    ${GetParent} $R9 $R9
    ${IfThen} $R9 == "" ${|} ${ExitDo} ${|}
  ${Loop}
!macroend

; Removes the shortcuts an install made in its Start-menu folder (relative to
; $SMPROGRAMS, empty where the player chose none), and the folder with those
; above it as far as they are empty.
!macro velbora_remove_shortcuts FOLDER
  ${If} "${FOLDER}" != ""
    Delete "$SMPROGRAMS\${FOLDER}\Velbora.lnk"
    Delete "$SMPROGRAMS\${FOLDER}\Uninstall.lnk"
    !insertmacro velbora_remove_empty_folders "$SMPROGRAMS\${FOLDER}" "$SMPROGRAMS"
  ${EndIf}
!macroend

; The topmost folder that this install makes on the way to the game's, or
; empty: known only before the first file is written, so this runs first.
Var velbora_made_folders
Section "-Note the folders the install makes"
  StrCpy $velbora_made_folders ""
  StrCpy $R9 $INSTDIR
  ${DoUntil} ${FileExists} "$R9\*.*"
    StrCpy $velbora_made_folders $R9
    ${GetParent} $R9 $R9
    ${IfThen} $R9 == "" ${|} ${ExitDo} ${|}
  ${Loop}
SectionEnd

; Replacing a newer Velbora with an older one is the player's choice: asked
; before any page, and refused in a silent run (which can uninstall first).
!define MUI_CUSTOMFUNCTION_GUIINIT velbora_keep_newer
Function velbora_keep_newer
  ReadRegStr $R0 SHCTX "${VELBORA_UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R0 != ""
    ${VersionCompare} $R0 "${VERSION}" $R1
    ${If} $R1 == 1
      MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "Velbora $R0 is installed, which is newer than this Velbora ${VERSION}. Replace it with ${VERSION}?" \
        /SD IDNO IDYES velbora_replace_newer
      StrCpy $R2 4
      Call velbora_give_up
    ${EndIf}
  ${EndIf}
velbora_replace_newer:
FunctionEnd

; Ends the installer with the exit code in $R2, having written nothing: only
; the folders it made go, once the game's is no longer its working folder.
Function velbora_give_up
  SetOutPath "$TEMP"
  ${If} $velbora_made_folders != ""
    ${GetParent} $velbora_made_folders $R3
    !insertmacro velbora_remove_empty_folders $INSTDIR $R3
  ${EndIf}
  SetErrorLevel $R2
  Quit
FunctionEnd

; Once the game's folder is gone, the folders the install made above it go
; too, if empty (before-uninstall.nsh reads which).
Function un.onUninstSuccess
  ${If} $velbora_made_folders != ""
  ${AndIfNot} ${FileExists} "$INSTDIR\*.*"
    ${GetParent} $INSTDIR $R0
    ${GetParent} $velbora_made_folders $R1
    !insertmacro velbora_remove_empty_folders $R0 $R1
  ${EndIf}
FunctionEnd
