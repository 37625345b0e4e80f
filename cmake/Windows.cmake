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
configure_file(cmake/velbora.rc.in velbora.rc @ONLY)
target_sources(velbora PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velbora.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velbora.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico)

# What a player unpacks or installs: the game, its licence and how to play,
# the text files with Windows line endings, which older Notepads need.
install(TARGETS velbora RUNTIME DESTINATION .)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(packaging/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
# What is linked into velbora.exe, each with its licence.
include(cmake/ThirdPartyNotices.cmake)
install(FILES ${VELBORA_NOTICES} DESTINATION .)

# The zip's timestamps, as the Debian package's.
include(cmake/SourceDateEpoch.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Velbora)
set(CPACK_PACKAGE_VENDOR "Velbora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small arcade game: steer a tile clear of a hazard")
# The zip's and the installer's name
set(velbora_package_name velbora-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_FILE_NAME ${velbora_package_name})
set(CPACK_STRIP_FILES ON)

include(CPack)

# The installer, packaging/windows/velbora.nsi, with what the zip holds: the files
# as installed, stripped, and their names, listed from that folder.
find_program(VELBORA_MAKENSIS makensis)
if(NOT VELBORA_MAKENSIS)
    message(FATAL_ERROR "The Windows installer needs makensis (on Debian: nsis)")
endif()
set(velbora_installer ${CMAKE_CURRENT_BINARY_DIR}/${velbora_package_name}.exe)
set(velbora_installer_files ${CMAKE_CURRENT_BINARY_DIR}/installer-files)
add_custom_command(OUTPUT ${velbora_installer}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${velbora_installer_files}
                   # strip stamps a Windows executable with the time, or with SOURCE_DATE_EPOCH where set, as cpack sets it
                   COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELBORA_SOURCE_DATE_EPOCH}
                           ${CMAKE_COMMAND} --install ${CMAKE_CURRENT_BINARY_DIR} --prefix ${velbora_installer_files} --strip
                   COMMAND ${CMAKE_COMMAND} -DFOLDER=${velbora_installer_files} -DLIST=${velbora_installer_files}.nsh
                           -P ${PROJECT_SOURCE_DIR}/cmake/InstallerFiles.cmake
                   COMMAND ${VELBORA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${velbora_installer_files}
                           -DFILE_LIST=${velbora_installer_files}.nsh -DICON=${CMAKE_CURRENT_BINARY_DIR}/velbora.ico
                           -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DOUTFILE=${velbora_installer}
                           ${PROJECT_SOURCE_DIR}/packaging/windows/velbora.nsi
                   DEPENDS velbora ${PROJECT_SOURCE_DIR}/packaging/windows/velbora.nsi
                           ${PROJECT_SOURCE_DIR}/cmake/InstallerFiles.cmake ${CMAKE_CURRENT_BINARY_DIR}/velbora.ico
                           ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
                   VERBATIM)
add_custom_target(velbora-installer ALL DEPENDS ${velbora_installer})
