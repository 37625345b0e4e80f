# Installs like a desktop game, and packs the same files as a Debian package.
include(GNUInstallDirs)
# Directories as Debian wants them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page and the changelog (made by Changelog.cmake) are shipped
# compressed, as Debian wants them; -n keeps the name and time of the file
# out of the archive.
set(velbora_gzipped "")
foreach(file velbora.6 changelog changelog.Debian)
    add_custom_command(OUTPUT ${file}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/data/${file} ${file}
                       COMMAND gzip -9nf ${file}
                       DEPENDS ${PROJECT_BINARY_DIR}/data/${file}
                       VERBATIM)
    list(APPEND velbora_gzipped ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(velbora_docs ALL DEPENDS ${velbora_gzipped})

# cmake --install puts the executable in bin/, where a user's PATH finds it;
# the package puts it where Debian puts games, from a component of its own.
install(TARGETS velbora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT executable)
install(TARGETS velbora RUNTIME DESTINATION games COMPONENT games_executable EXCLUDE_FROM_ALL)
set(velbora_id io.github.velbora.Velbora)
# Each menu entry goes with the executable it starts. A session's PATH may
# lack /usr/games, so the package's entry names the game by its full path.
install(FILES data/${velbora_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT executable)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS data/${velbora_id}.desktop)
file(READ data/${velbora_id}.desktop velbora_entry)
string(REPLACE "\nExec=velbora\n" "\nExec=/usr/games/velbora\n" velbora_games_entry "${velbora_entry}")
if(velbora_games_entry STREQUAL velbora_entry)
    message(FATAL_ERROR "data/${velbora_id}.desktop has no line Exec=velbora to give the package's path")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/games/${velbora_id}.desktop "${velbora_games_entry}")
install(FILES ${PROJECT_BINARY_DIR}/games/${velbora_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT games_executable EXCLUDE_FROM_ALL)
install(FILES data/${velbora_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT data)
install(FILES ${PROJECT_BINARY_DIR}/data/${velbora_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velbora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velbora COMPONENT data)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velbora
        COMPONENT executable)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velbora
        COMPONENT games_executable EXCLUDE_FROM_ALL)

set(VELBORA_MAINTAINER "Velbora developers <velbora@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")

include(cmake/SourceDateEpoch.cmake)

set(CPACK_PACKAGE_NAME velbora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade game: steer a tile clear of a hazard")
set(CPACK_PACKAGE_DESCRIPTION "\
You steer the blue tile around a board of 3 x 3 cells with the arrow keys
while a red hazard jumps from cell to cell on a fixed timetable, the same in
every game. Touch the hazard and the window closes; outlast the timetable,
about a minute to a minute and a half, and the whole window turns green.")
set(CPACK_PACKAGE_CONTACT "${VELBORA_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${debian_revision}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build is packaged for the compiler's target, not for this machine,
# with its dependencies read from the sysroot's libraries. dpkg-shlibdeps
# finds them there through -l and, as they belong to no installed package,
# takes the sysroot for a package being built: its DEBIAN/ must hold the
# symbols and shlibs files of its packages (tools/build-arm64.sh puts them there).
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE target_gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND dpkg-architecture --host-type ${target_gnu_type} --query DEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND dpkg-architecture --host-type ${target_gnu_type} --query DEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE target_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE OR NOT target_multiarch)
        message(FATAL_ERROR "dpkg-architecture (from dpkg-dev) knows no Debian architecture for '${target_gnu_type}'")
    endif()
    if(NOT EXISTS ${CMAKE_SYSROOT}/DEBIAN/symbols OR NOT EXISTS ${CMAKE_SYSROOT}/DEBIAN/shlibs)
        message(FATAL_ERROR "The sysroot ${CMAKE_SYSROOT} has no DEBIAN/symbols and DEBIAN/shlibs: "
                            "without them the package would depend on nothing.")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${CMAKE_SYSROOT}/usr/lib/${target_multiarch} ${CMAKE_SYSROOT}/lib/${target_multiarch})
    message(STATUS "Debian package for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
set(CPACK_STRIP_FILES ON)
# One package of these components: everything but the executable in bin/.
set(CPACK_COMPONENTS_ALL data games_executable)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
