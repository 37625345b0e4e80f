# Windows: one velbora.exe that imports only Windows' own DLLs and carries the
# game's icon and version, packed as a zip and as an installer.
enable_language(RC)

# No console window; the C++ runtime linked in; ASLR with 64-bit addresses and
# DEP; no link time in the header, so that two builds give the same bytes.
set_target_properties(velbora PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(velbora PRIVATE -static LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat
                    LINKER:--no-insert-timestamp)

# The icon, drawn from the same SVG as on Linux at the sizes Windows asks for.
find_program(VELBORA_RSVG_CONVERT rsvg-convert)
find_program(VELBORA_ICOTOOL icotool)
if(NOT VELBORA_RSVG_CONVERT OR NOT VELBORA_ICOTOOL)
    message(FATAL_ERROR "The Windows icon needs rsvg-convert and icotool (on Debian: librsvg2-bin and icoutils)")
endif()
set(velbora_icon_pngs "")
foreach(size 16 24 32 48 64 256)
    add_custom_command(OUTPUT icon-${size}.png
                       COMMAND ${VELBORA_RSVG_CONVERT} -w ${size} -h ${size} -o icon-${size}.png
                               ${PROJECT_SOURCE_DIR}/data/io.github.velbora.Velbora.svg
                       DEPENDS data/io.github.velbora.Velbora.svg
                       VERBATIM)
    list(APPEND velbora_icon_pngs icon-${size}.png)
endforeach()
# The largest image stays PNG-compressed inside the icon, as Windows expects.
list(REMOVE_ITEM velbora_icon_pngs icon-256.png)
add_custom_command(OUTPUT velbora.ico
                   COMMAND ${VELBORA_ICOTOOL} -c -o velbora.ico ${velbora_icon_pngs} -r icon-256.png
                   DEPENDS ${velbora_icon_pngs} icon-256.png
                   VERBATIM)

# Icon and version resource: name, version and copyright, shown in the file's properties.
string(REPLACE "." "," velbora_version_commas "${PROJECT_VERSION}.0")
configure_file(cmake/windows/velbora.rc.in velbora.rc @ONLY)
target_sources(velbora PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velbora.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velbora.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico)

# What a player unpacks or installs: the game, its licence and how to play,
# the text files with Windows line endings, which older Notepads need.
install(TARGETS velbora RUNTIME DESTINATION .)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(cmake/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
# What is linked into velbora.exe, each with its licence.
include(cmake/ThirdPartyNotices.cmake)
install(FILES ${VELBORA_NOTICES} DESTINATION .)

# The zip's timestamps, as the Debian package's.
include(cmake/SourceDateEpoch.cmake)

# The installer's Uninstall.exe, which refuses while the game runs before it
# starts NSIS's uninstaller (NSIS's own would end with status 0 at once).
find_program(VELBORA_MAKENSIS makensis)
if(NOT VELBORA_MAKENSIS)
    message(FATAL_ERROR "The Windows installer needs makensis (on Debian: nsis)")
endif()
add_custom_command(OUTPUT Uninstall.exe
                   COMMAND ${VELBORA_MAKENSIS} -V2 -DOUTFILE=${CMAKE_CURRENT_BINARY_DIR}/Uninstall.exe
                           -DICON=${CMAKE_CURRENT_BINARY_DIR}/velbora.ico ${PROJECT_SOURCE_DIR}/cmake/windows/uninstall.nsi
                   DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/uninstall.nsi ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico
                   VERBATIM)
add_custom_target(velbora-uninstall-exe ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.exe)

set(CPACK_GENERATOR ZIP NSIS)
# Values reach the installer script as written here, quotes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME Velbora)
set(CPACK_PACKAGE_VENDOR "Velbora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small arcade game: steer a tile clear of a hazard")
set(CPACK_PACKAGE_FILE_NAME velbora-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velbora)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# A 64-bit installer into Program Files, a Start-menu entry with the game's
# icon, and an uninstaller that Windows lists under installed apps.
# makensis builds a 32-bit installer unless told this; CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS
# would split the directive at its space, so it goes into the script instead.
# CPack gives the installer no version resource: it gets velbora.exe's, here.
# The files keep no build time of their own, so that every build of a commit
# gives the same installer.
set(CPACK_NSIS_DEFINES "  Target amd64-unicode
  SetDateSave off
  VIProductVersion ${PROJECT_VERSION}.0
  VIFileVersion ${PROJECT_VERSION}.0
  VIAddVersionKey /LANG=1033 ProductName Velbora
  VIAddVersionKey /LANG=1033 ProductVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=1033 FileVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=1033 FileDescription \"Velbora installer\"
  VIAddVersionKey /LANG=1033 CompanyName \"Velbora developers\"
  VIAddVersionKey /LANG=1033 LegalCopyright \"Copyright (c) 2026 the Velbora developers, MIT License\"
  Caption \"Velbora ${PROJECT_VERSION} Setup\"
  !define VELBORA_UNINSTALL_EXE \"${CMAKE_CURRENT_BINARY_DIR}/Uninstall.exe\"
  !include \"${PROJECT_SOURCE_DIR}/cmake/windows/definitions.nsh\"")
# Every page's title bar and the welcome page name the version being installed.
set(CPACK_NSIS_WELCOME_TITLE "Welcome to the setup of Velbora ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# NSIS's uninstaller, which Uninstall.exe starts (cmake/windows/uninstall.nsi).
set(CPACK_NSIS_UNINSTALL_NAME velbora-uninstall)
set(CPACK_NSIS_PACKAGE_NAME Velbora)
set(CPACK_NSIS_DISPLAY_NAME Velbora)
set(CPACK_NSIS_MENU_LINKS velbora.exe Velbora)
set(CPACK_NSIS_INSTALLED_ICON_NAME velbora.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico)
# One install per machine, none removed or replaced under a running game, no
# newer one replaced unasked, and nothing the install made left behind.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "!include \"${PROJECT_SOURCE_DIR}/cmake/windows/before-install.nsh\"")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include \"${PROJECT_SOURCE_DIR}/cmake/windows/after-install.nsh\"")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include \"${PROJECT_SOURCE_DIR}/cmake/windows/before-uninstall.nsh\"")
include(CPack)
