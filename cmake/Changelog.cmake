# The version is written once, in project(VERSION), and what each release
# brought once, in CHANGELOG.md (Keep a Changelog). From these two come, at
# configure time, the Debian changelog, the metainfo's <releases> and the
# manual page's header, in data/ of the build tree; a changelog whose newest
# release is not this version stops the configure step.
#
# Sets VELBORA_RELEASE_DATE, the newest release's day, and VELBORA_RELEASE_EPOCH,
# the start of that day (00:00 UTC), the time of its entry in the Debian
# changelog: a release made that day is never dated after its making.

set(velbora_changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velbora_changelog})
include(${CMAKE_CURRENT_LIST_DIR}/ChangelogReader.cmake)

velbora_read_changelog(${velbora_changelog})
if(VELBORA_NEWEST_RELEASE STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md has no release: add '## [${PROJECT_VERSION}] - YYYY-MM-DD' and what it brings.")
endif()
if(NOT VELBORA_NEWEST_RELEASE STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "CHANGELOG.md's newest release is ${VELBORA_NEWEST_RELEASE}, but project(VERSION) in "
                        "CMakeLists.txt is ${PROJECT_VERSION}: the two must agree. Add a section "
                        "'## [${PROJECT_VERSION}] - YYYY-MM-DD' at the top of CHANGELOG.md, "
                        "or set project(VERSION) to the changelog's.")
endif()
message(STATUS "Velbora ${PROJECT_VERSION}, released ${VELBORA_RELEASE_DATE}")

# Written only when they change, so that a new configure rebuilds nothing.
configure_file(${PROJECT_SOURCE_DIR}/data/velbora.6.in ${PROJECT_BINARY_DIR}/data/velbora.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/io.github.velbora.Velbora.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/io.github.velbora.Velbora.metainfo.xml @ONLY)
# The changelog installed with the game is upstream's, as it is. The Debian
# package carries a Debian revision, as third-party archives' packages do:
# 1.1.0-1~deb12 for a release built for Debian 12, or, built by hand,
# 1.1.0-0~local, which the release of its version always upgrades. Its
# changelog's top entry is that version, for that release's suite, and
# lintian wants it named changelog.Debian.
set(VELBORA_DEBIAN_REVISION "" CACHE STRING "Debian revision of the package, as 1~deb12; empty for 0~local")
set(VELBORA_DEBIAN_SUITE "" CACHE STRING "Debian suite that the revision is built for, as bookworm; empty for UNRELEASED")
set(debian_revision 0~local)
set(debian_suite UNRELEASED)
if(NOT VELBORA_DEBIAN_REVISION STREQUAL "")
    if(NOT VELBORA_DEBIAN_REVISION MATCHES "^[0-9][A-Za-z0-9.+~]*$" OR VELBORA_DEBIAN_SUITE STREQUAL "")
        message(FATAL_ERROR "VELBORA_DEBIAN_REVISION='${VELBORA_DEBIAN_REVISION}' needs to start with a digit "
                            "and hold only letters, digits and . + ~, and VELBORA_DEBIAN_SUITE "
                            "('${VELBORA_DEBIAN_SUITE}') the suite it is built for.")
    endif()
    set(debian_revision ${VELBORA_DEBIAN_REVISION})
    set(debian_suite ${VELBORA_DEBIAN_SUITE})
endif()
string(REGEX REPLACE "^velbora \\(${PROJECT_VERSION}\\) unstable;"
       "velbora (${PROJECT_VERSION}-${debian_revision}) ${debian_suite};" debian_changelog
       "${VELBORA_DEBIAN_CHANGELOG}")
# Each written only when it changes, so that a new configure rebuilds nothing.
file(WRITE ${PROJECT_BINARY_DIR}/CMakeFiles/changelog.new "${VELBORA_DEBIAN_CHANGELOG}")
configure_file(${PROJECT_BINARY_DIR}/CMakeFiles/changelog.new ${PROJECT_BINARY_DIR}/data/changelog COPYONLY)
file(WRITE ${PROJECT_BINARY_DIR}/CMakeFiles/changelog.Debian.new "${debian_changelog}")
configure_file(${PROJECT_BINARY_DIR}/CMakeFiles/changelog.Debian.new ${PROJECT_BINARY_DIR}/data/changelog.Debian
               COPYONLY)
