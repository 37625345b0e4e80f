; Velbora's installer and its one uninstaller, Uninstall.exe. Built from CMake
; (cmake/Windows.cmake) with the files that a player installs:
; makensis -DVERSION=1.2.3 -DFILES=<folder of the files> -DFILE_LIST=<files.nsh, written by
;          InstallerFiles.cmake> -DICON=velbora.ico -DLICENSE=LICENSE -DOUTFILE=<installer> velbora.nsi
; The registry's records are written before the files, so that a run stopped
; at any point leaves them naming the folder, and the next run mends it there.
Unicode true
Target amd64-unicode
SetCompressor lzma
; No build time in the installer, so that every build of a commit gives the same bytes.
SetDateSave off
RequestExecutionLevel admin
Name Velbora
Caption "Velbora ${VERSION} Setup"
OutFile "${OUTFILE}"

VIProductVersion ${VERSION}.0
VIFileVersion ${VERSION}.0
VIAddVersionKey /LANG=1033 ProductName Velbora
VIAddVersionKey /LANG=1033 ProductVersion ${VERSION}
VIAddVersionKey /LANG=1033 FileVersion ${VERSION}
VIAddVersionKey /LANG=1033 FileDescription "Velbora installer"
VIAddVersionKey /LANG=1033 CompanyName "Velbora developers"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright (c) 2026 the Velbora developers, MIT License"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora"
!define VENDOR_KEY "Software\Velbora developers\Velbora"
; The vendor key's default value is the install's folder, written first of all;
; this value names the topmost folder that the install made for it, removed
; with those below it when empty, and the next, a folder the game is moving
; from, until the move is done.
!define MADE_FOLDERS "Folders Made From"
!define MOVING_FROM "Moving From"

; An upgrade, reinstall or repair goes where the game is, unless the player
; chooses another folder or gives /D=.
InstallDir "$PROGRAMFILES64\Velbora"
InstallDirRegKey HKLM "${VENDOR_KEY}" ""

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
; velbora_each_file: the game's files, listed once for install and removal alike
!include "${FILE_LIST}"

Var STARTMENU_FOLDER
; What the registry says of the install there is before this run changes it:
; its folder, the topmost folder it made, its Start-menu folder, and the
; folder it was moving from when a run was stopped.
Var velbora_registered_folder
Var velbora_registered_made
Var velbora_registered_menu
Var velbora_moving_from
; The topmost folder that this install makes, or keeps from the one before it
Var velbora_made_folders
; The uninstaller's copy in Temp that removes its folder, where it runs in place
Var velbora_tidy
Var velbora_top
Var velbora_up

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_HEADERIMAGE
!define MUI_ABORTWARNING
!define MUI_CUSTOMFUNCTION_GUIINIT velbora_keep_newer
!define MUI_WELCOMEPAGE_TITLE "Welcome to the setup of Velbora ${VERSION}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE velbora_folder_of_its_own
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_STARTMENUPAGE_REGISTRY_ROOT HKLM
!define MUI_STARTMENUPAGE_REGISTRY_KEY "${VENDOR_KEY}"
!define MUI_STARTMENUPAGE_REGISTRY_VALUENAME "Start Menu Folder"
!insertmacro MUI_PAGE_STARTMENU Application $STARTMENU_FOLDER
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Afrikaans"
!insertmacro MUI_LANGUAGE "Albanian"
!insertmacro MUI_LANGUAGE "Arabic"
!insertmacro MUI_LANGUAGE "Asturian"
!insertmacro MUI_LANGUAGE "Basque"
!insertmacro MUI_LANGUAGE "Belarusian"
!insertmacro MUI_LANGUAGE "Bosnian"
!insertmacro MUI_LANGUAGE "Breton"
!insertmacro MUI_LANGUAGE "Bulgarian"
!insertmacro MUI_LANGUAGE "Catalan"
!insertmacro MUI_LANGUAGE "Corsican"
!insertmacro MUI_LANGUAGE "Croatian"
!insertmacro MUI_LANGUAGE "Czech"
!insertmacro MUI_LANGUAGE "Danish"
!insertmacro MUI_LANGUAGE "Dutch"
!insertmacro MUI_LANGUAGE "Esperanto"
!insertmacro MUI_LANGUAGE "Estonian"
!insertmacro MUI_LANGUAGE "Farsi"
!insertmacro MUI_LANGUAGE "Finnish"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Galician"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Greek"
!insertmacro MUI_LANGUAGE "Hebrew"
!insertmacro MUI_LANGUAGE "Hungarian"
!insertmacro MUI_LANGUAGE "Icelandic"
!insertmacro MUI_LANGUAGE "Indonesian"
!insertmacro MUI_LANGUAGE "Irish"
!insertmacro MUI_LANGUAGE "Italian"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "Kurdish"
!insertmacro MUI_LANGUAGE "Latvian"
!insertmacro MUI_LANGUAGE "Lithuanian"
!insertmacro MUI_LANGUAGE "Luxembourgish"
!insertmacro MUI_LANGUAGE "Macedonian"
!insertmacro MUI_LANGUAGE "Malay"
!insertmacro MUI_LANGUAGE "Mongolian"
!insertmacro MUI_LANGUAGE "Norwegian"
!insertmacro MUI_LANGUAGE "NorwegianNynorsk"
!insertmacro MUI_LANGUAGE "Pashto"
!insertmacro MUI_LANGUAGE "Polish"
!insertmacro MUI_LANGUAGE "Portuguese"
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "Romanian"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "ScotsGaelic"
!insertmacro MUI_LANGUAGE "Serbian"
!insertmacro MUI_LANGUAGE "SerbianLatin"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "Slovak"
!insertmacro MUI_LANGUAGE "Slovenian"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "SpanishInternational"
!insertmacro MUI_LANGUAGE "Swedish"
!insertmacro MUI_LANGUAGE "Tatar"
!insertmacro MUI_LANGUAGE "Thai"
!insertmacro MUI_LANGUAGE "TradChinese"
!insertmacro MUI_LANGUAGE "Turkish"
!insertmacro MUI_LANGUAGE "Ukrainian"
!insertmacro MUI_LANGUAGE "Uzbek"
!insertmacro MUI_LANGUAGE "Vietnamese"
!insertmacro MUI_LANGUAGE "Welsh"

; ---- What the installer and the uninstaller share ----

; Removes FOLDER and the folders above it while they are empty, up to and
; including TOP (FOLDER alone where TOP is empty or not above it). Paths are
; taken apart as text: GetFullPathName gives nothing for a folder that is gone.
!macro velbora_remove_folders UN
Function ${UN}velbora_remove_folders
  Exch $R8 ; TOP
  Exch
  Exch $R9 ; FOLDER
  Push $R7
  StrLen $R7 "$R8\"
  StrCpy $R7 "$R9\" $R7
  ${If} $R7 != "$R8\"
    StrCpy $R8 $R9
  ${EndIf}
  Pop $R7
  ${Do}
    RMDir $R9
    ${IfThen} ${FileExists} "$R9\*.*" ${|} ${ExitDo} ${|}
    ${IfThen} $R9 == $R8 ${|} ${ExitDo} ${|}
    ${GetParent} $R9 $R9
    ${IfThen} $R9 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  Pop $R9
  Pop $R8
FunctionEnd
!macroend
!insertmacro velbora_remove_folders ""
!insertmacro velbora_remove_folders "un."
!macro velbora_remove_folders_call UN FOLDER TOP
  Push $R9
  Push $R8
  Push "${FOLDER}"
  Push "${TOP}"
  Call ${UN}velbora_remove_folders
!macroend

; Removes an install's shortcuts in its Start-menu folder (relative to
; $SMPROGRAMS; empty, or starting with ">", where the player chose none) and
; the folders above them as far as they are empty.
!macro velbora_remove_shortcuts UN FOLDER
  StrCpy $velbora_top "${FOLDER}" 1
  ${If} "${FOLDER}" != ""
  ${AndIf} $velbora_top != ">"
    Delete "$SMPROGRAMS\${FOLDER}\Velbora.lnk"
    Delete "$SMPROGRAMS\${FOLDER}\Uninstall.lnk"
    ; The topmost folder under $SMPROGRAMS on the way to the shortcuts
    StrCpy $velbora_top "$SMPROGRAMS\${FOLDER}"
    ${Do}
      ${GetParent} $velbora_top $velbora_up
      ${IfThen} $velbora_up == "$SMPROGRAMS" ${|} ${ExitDo} ${|}
      ${IfThen} $velbora_up == "" ${|} ${ExitDo} ${|}
      StrCpy $velbora_top $velbora_up
    ${Loop}
    !insertmacro velbora_remove_folders_call "${UN}" "$SMPROGRAMS\${FOLDER}" $velbora_top
  ${EndIf}
!macroend

; Removes the files an install put in the folder on the stack, by their
; names, and what a run stopped half-way left; the player's own files stay.
!macro velbora_remove_file FOLDER NAME
  Delete "${FOLDER}\${NAME}"
  Delete "${FOLDER}\${NAME}.partial"
!macroend
!macro velbora_remove_files UN
Function ${UN}velbora_remove_files
  Exch $R9
  !insertmacro velbora_each_file velbora_remove_file $R9
  Delete "$R9\Uninstall.exe.partial"
  ; The name release 1.1.0's installer gave its uninstaller
  Delete "$R9\velbora-uninstall.exe"
  Pop $R9
FunctionEnd
!macroend
!insertmacro velbora_remove_files ""
!insertmacro velbora_remove_files "un."

; Whether the game runs from FOLDER: Windows lets nobody write to a running
; program, and opening it to write changes nothing. 1 or 0 in $R0.
!macro velbora_runs_from UN
Function ${UN}velbora_runs_from
  Exch $R1
  Push $R2
  StrCpy $R0 0
  ${If} $R1 != ""
  ${AndIf} ${FileExists} "$R1\velbora.exe"
    ClearErrors
    FileOpen $R2 "$R1\velbora.exe" a
    ${If} ${Errors}
      StrCpy $R0 1
    ${Else}
      FileClose $R2
    ${EndIf}
  ${EndIf}
  Pop $R2
  Pop $R1
FunctionEnd
!macroend
!insertmacro velbora_runs_from ""
!insertmacro velbora_runs_from "un."

; ---- The installer ----

Function .onInit
  SetShellVarContext all
  ${If} ${Silent}
    Call velbora_keep_newer
    Call velbora_folder_of_its_own
  ${EndIf}
FunctionEnd

; Replacing a newer Velbora with an older one is the player's choice: asked
; before any page, and refused in a silent run (which can uninstall first).
Function velbora_keep_newer
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R0 != ""
    ${VersionCompare} $R0 "${VERSION}" $R1
    ${If} $R1 == 1
      MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "Velbora $R0 is installed, which is newer than this Velbora ${VERSION}. Replace it with ${VERSION}?" \
        /SD IDNO IDYES velbora_replace_newer
      SetErrorLevel 4
      Quit
    ${EndIf}
  ${EndIf}
velbora_replace_newer:
FunctionEnd

; A folder that holds another program's files with the names of the game's
; (a README.txt of its own) gets a Velbora folder of its own inside it.
!macro velbora_found_file FOLDER NAME
  ${IfThen} ${FileExists} "${FOLDER}\${NAME}" ${|} StrCpy $R0 1 ${|}
!macroend
Function velbora_folder_of_its_own
  ReadRegStr $R1 HKLM "${VENDOR_KEY}" ""
  ${If} $R1 == $INSTDIR
  ${OrIf} ${FileExists} "$INSTDIR\velbora.exe"
    Return
  ${EndIf}
  StrCpy $R0 0
  !insertmacro velbora_each_file velbora_found_file $INSTDIR
  !insertmacro velbora_found_file $INSTDIR Uninstall.exe
  ${If} $R0 == 1
    StrCpy $R1 $INSTDIR
    StrCpy $INSTDIR "$INSTDIR\Velbora"
    MessageBox MB_OK|MB_ICONINFORMATION \
      "$R1 holds another program's files: Velbora goes into a folder of its own there, $INSTDIR." /SD IDOK
  ${EndIf}
FunctionEnd

; Writes NAME in FOLDER as a whole, or not at all: under another name first,
; then put in place of the earlier one in a single step. NSIS's Rename will
; not replace a file, and deleting it first could leave the player no game.
!macro velbora_put_in_place FOLDER NAME
  System::Call 'kernel32::MoveFileExW(w "${FOLDER}\${NAME}.partial", w "${FOLDER}\${NAME}", i 9) i .R0'
  ${If} $R0 == 0
    MessageBox MB_OK|MB_ICONSTOP "${FOLDER}\${NAME} could not be written. Velbora is not installed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend
!macro velbora_install_file FOLDER NAME
  File "/oname=${FOLDER}\${NAME}.partial" "${FILES}\${NAME}"
  !insertmacro velbora_put_in_place "${FOLDER}" "${NAME}"
!macroend

Section "-Velbora"
  ReadRegStr $velbora_registered_folder HKLM "${VENDOR_KEY}" ""
  ReadRegStr $velbora_registered_made HKLM "${VENDOR_KEY}" "${MADE_FOLDERS}"
  ReadRegStr $velbora_registered_menu HKLM "${UNINSTALL_KEY}" "StartMenu"
  ReadRegStr $velbora_moving_from HKLM "${VENDOR_KEY}" "${MOVING_FROM}"
  ${If} $velbora_registered_folder == ""
    ReadRegStr $velbora_registered_folder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $velbora_moving_from == ""
  ${AndIf} $velbora_registered_folder != $INSTDIR
    StrCpy $velbora_moving_from $velbora_registered_folder
  ${EndIf}

  ; Neither the game's folder nor the one it moves from is touched while the game runs.
  velbora_check_running:
  ${ForEach} $R2 1 2 + 1
    ${If} $R2 == 1
      Push $INSTDIR
    ${Else}
      Push $velbora_moving_from
    ${EndIf}
    Call velbora_runs_from
    ${If} $R0 == 1
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Velbora could not be replaced: it is running. Close the game, then choose Retry." \
        /SD IDCANCEL IDRETRY velbora_check_running
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${Next}

  ; An install into the same folder keeps what the earlier one made.
  StrCpy $velbora_made_folders ""
  StrCpy $R9 $INSTDIR
  ${DoUntil} ${FileExists} "$R9\*.*"
    StrCpy $velbora_made_folders $R9
    ${GetParent} $R9 $R9
    ${IfThen} $R9 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  ${If} $velbora_registered_folder == $INSTDIR
    StrLen $R0 $velbora_registered_made
    StrLen $R1 $velbora_made_folders
    ${If} $R0 != 0
      ${If} $R1 == 0
      ${OrIf} $R0 < $R1
        StrCpy $velbora_made_folders $velbora_registered_made
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ; First the record of where the game goes, then its uninstaller, then its
  ; uninstall entry, then the files.
  WriteRegStr HKLM "${VENDOR_KEY}" "" $INSTDIR
  ${If} $velbora_made_folders != ""
    WriteRegStr HKLM "${VENDOR_KEY}" "${MADE_FOLDERS}" $velbora_made_folders
  ${Else}
    DeleteRegValue HKLM "${VENDOR_KEY}" "${MADE_FOLDERS}"
  ${EndIf}
  ${If} $velbora_moving_from != ""
  ${AndIf} $velbora_moving_from != $INSTDIR
    WriteRegStr HKLM "${VENDOR_KEY}" "${MOVING_FROM}" $velbora_moving_from
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe.partial"
  !insertmacro velbora_put_in_place $INSTDIR Uninstall.exe
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velbora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velbora developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velbora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  ; Run in place (_?=), the uninstaller tells its caller how it ended.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  !insertmacro velbora_each_file velbora_install_file $INSTDIR
  Delete "$INSTDIR\velbora-uninstall.exe"

  ; The shortcuts, in the Start-menu folder the player chose; those of an
  ; earlier install elsewhere go.
  !insertmacro MUI_STARTMENU_WRITE_BEGIN Application
    CreateDirectory "$SMPROGRAMS\$STARTMENU_FOLDER"
    CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Velbora.lnk" "$INSTDIR\velbora.exe"
    CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk" "$INSTDIR\Uninstall.exe"
  !insertmacro MUI_STARTMENU_WRITE_END
  WriteRegStr HKLM "${UNINSTALL_KEY}" "StartMenu" $STARTMENU_FOLDER
  ${If} $velbora_registered_menu != $STARTMENU_FOLDER
    !insertmacro velbora_remove_shortcuts "" $velbora_registered_menu
  ${EndIf}

  ; The folder the game moved from: its files, its folder and those its install made.
  ${If} $velbora_moving_from != ""
  ${AndIf} $velbora_moving_from != $INSTDIR
    Push $velbora_moving_from
    Call velbora_remove_files
    Delete "$velbora_moving_from\Uninstall.exe"
    ${If} $velbora_registered_made == ""
      StrCpy $velbora_registered_made $velbora_moving_from
    ${EndIf}
    !insertmacro velbora_remove_folders_call "" $velbora_moving_from $velbora_registered_made
    DeleteRegValue HKLM "${VENDOR_KEY}" "${MOVING_FROM}"
  ${EndIf}

  ; The uninstall entry's size of the game, in KiB
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

; ---- The uninstaller ----

; Started without _?=, from Settings, the Start menu or Explorer, NSIS runs
; Uninstall.exe from a copy in Temp at once, and that copy removes the folder.
; Started in place (_?= its own folder), as the quiet uninstall is registered,
; so that its caller sees how it ended, it leaves a copy of itself in Temp to
; remove it and its folder once it has ended.
Function un.onInit
  SetShellVarContext all
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/TIDY" $R1
  ${IfNot} ${Errors}
    Call un.velbora_tidy
  ${EndIf}

  velbora_check_running:
  Push $INSTDIR
  Call un.velbora_runs_from
  ${If} $R0 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velbora is running. Close the game, then choose Retry." \
      /SD IDCANCEL IDRETRY velbora_check_running
    SetErrorLevel 3
    Quit
  ${EndIf}

  ; In place, no plug-in runs before this copy is made: NSIS unpacks them to Temp.
  StrCpy $velbora_tidy ""
  ${If} $EXEDIR == $INSTDIR
    ${For} $R1 1 9
      StrCpy $velbora_tidy "$TEMP\velbora-uninstall-$R1.exe"
      Delete $velbora_tidy
      ${IfNotThen} ${FileExists} $velbora_tidy ${|} ${ExitFor} ${|}
    ${Next}
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" $velbora_tidy
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} $velbora_tidy
      MessageBox MB_OK|MB_ICONSTOP \
        "Velbora was not uninstalled: its uninstaller could not be copied to $TEMP, whence it removes its own folder." \
        /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; The copy in Temp that finishes an uninstall run in place (/TIDY): once that
; run has ended, and Uninstall.exe can go, it removes it and the folders.
Function un.velbora_tidy
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/TOP=" $velbora_registered_made
  SetOutPath "$TEMP"
  ${For} $R1 1 300
    ClearErrors
    Delete "$INSTDIR\Uninstall.exe"
    ${IfNotThen} ${Errors} ${|} ${ExitFor} ${|}
    Sleep 100
  ${Next}
  !insertmacro velbora_remove_folders_call "un." $INSTDIR $velbora_registered_made
  ; A running program cannot delete itself: Windows deletes this copy at its next start.
  Delete /REBOOTOK "$EXEPATH"
  SetErrorLevel 0
  Quit
FunctionEnd

Section "Uninstall"
  ; Windows does not delete a running program: the game goes first, and
  ; while it runs nothing else is removed.
  velbora_uninstall:
  ClearErrors
  Delete "$INSTDIR\velbora.exe"
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velbora is running. Close the game, then choose Retry." \
      /SD IDCANCEL IDRETRY velbora_uninstall
    Delete $velbora_tidy
    SetErrorLevel 3
    Quit
  ${EndIf}
  Push $INSTDIR
  Call un.velbora_remove_files

  ; The registration, shortcuts and folders made belong to the install that
  ; Windows knows: an uninstaller left in another folder removes only its own.
  StrCpy $velbora_registered_made ""
  ReadRegStr $velbora_registered_folder HKLM "${VENDOR_KEY}" ""
  ${If} $velbora_registered_folder == $INSTDIR
    ReadRegStr $velbora_registered_made HKLM "${VENDOR_KEY}" "${MADE_FOLDERS}"
    ReadRegStr $velbora_registered_menu HKLM "${UNINSTALL_KEY}" "StartMenu"
    ${If} $velbora_registered_menu == ""
      ReadRegStr $velbora_registered_menu HKLM "${VENDOR_KEY}" "Start Menu Folder"
    ${EndIf}
    !insertmacro velbora_remove_shortcuts "un." $velbora_registered_menu
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${VENDOR_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Velbora developers"
  ${EndIf}

  ; No folder is removed while it is a program's working folder: this one's
  ; is left first.
  SetOutPath "$TEMP"
  ${If} $velbora_tidy == ""
    ; Started from the folder, Uninstall.exe ends as soon as it has started this copy
    ${For} $R0 1 50
      ClearErrors
      Delete "$INSTDIR\Uninstall.exe"
      ${IfNotThen} ${Errors} ${|} ${ExitFor} ${|}
      Sleep 100
    ${Next}
    !insertmacro velbora_remove_folders_call "un." $INSTDIR $velbora_registered_made
  ${Else}
    Exec '"$velbora_tidy" /TIDY /TOP=$velbora_registered_made _?=$INSTDIR'
  ${EndIf}
SectionEnd
