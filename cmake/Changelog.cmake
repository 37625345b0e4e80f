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
# The releases are upstream's, whoever packages them.
set(velbora_release_author "Velbora developers <velbora@users.noreply.github.com>")
# lintian wants changelog lines of at most 80 columns.
set(velbora_wrap_width 78)

# Appends TEXT, wrapped, to the variable OUT: the first line after FIRST and
# the others after INDENT, which is as long. A word longer than a line stays whole.
function(velbora_wrap out text first indent)
    set(result "${${out}}")
    set(prefix "${first}")
    string(LENGTH "${first}" prefix_length)
    math(EXPR room "${velbora_wrap_width} - ${prefix_length}")
    while(NOT text STREQUAL "")
        string(LENGTH "${text}" length)
        if(length LESS_EQUAL room)
            set(cut ${length})
        else()
            math(EXPR head_length "${room} + 1")
            string(SUBSTRING "${text}" 0 ${head_length} head)
            string(FIND "${head}" " " cut REVERSE)
            if(cut LESS_EQUAL 0)
                string(FIND "${text}" " " cut)
                if(cut EQUAL -1)
                    set(cut ${length})
                endif()
            endif()
        endif()
        string(SUBSTRING "${text}" 0 ${cut} line)
        string(SUBSTRING "${text}" ${cut} -1 text)
        string(STRIP "${text}" text)
        string(APPEND result "${prefix}${line}\n")
        set(prefix "${indent}")
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(velbora_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(velbora_changelog_error message)
    message(FATAL_ERROR "CHANGELOG.md, line ${line_number}: ${message}")
endfunction()

# An entry (a bullet, or a paragraph of its own) into both outputs: in the
# Debian changelog a bullet under its section's, in the metainfo a list item.
macro(velbora_end_entry)
    if(NOT entry STREQUAL "")
        velbora_xml_escape(xml "${entry}")
        if(entry_is_item)
            if(NOT list_open)
                string(APPEND release_xml "        <ul>\n")
                set(list_open ON)
            endif()
            string(APPEND release_xml "          <li>${xml}</li>\n")
        else()
            velbora_end_list()
            string(APPEND release_xml "        <p>${xml}</p>\n")
        endif()
        if(section STREQUAL "")
            velbora_wrap(release_debian "${entry}" "  * " "    ")
        else()
            velbora_wrap(release_debian "${entry}" "    - " "      ")
        endif()
        math(EXPR entries "${entries} + 1")
        set(entry "")
    endif()
endmacro()

macro(velbora_end_list)
    if(list_open)
        string(APPEND release_xml "        </ul>\n")
        set(list_open OFF)
    endif()
endmacro()

macro(velbora_end_release)
    velbora_end_entry()
    velbora_end_list()
    if(NOT version STREQUAL "")
        if(entries EQUAL 0)
            velbora_changelog_error("release ${version} says nothing: list what it brought under it.")
        endif()
        if(NOT debian STREQUAL "")
            string(APPEND debian "\n")
        endif()
        string(APPEND debian "velbora (${version}) unstable; urgency=medium\n\n${release_debian}\n"
                             " -- ${velbora_release_author}  ${rfc_date}\n")
        string(APPEND releases "    <release version=\"${version}\" date=\"${date}\">\n"
                               "      <description>\n${release_xml}      </description>\n"
                               "    </release>\n")
    endif()
    set(version "")
endmacro()

# Reads CHANGELOG.md into the Debian changelog's text, VELBORA_DEBIAN_CHANGELOG,
# the metainfo's <release> elements, VELBORA_METAINFO_RELEASES, and the newest
# release's version, day and time.
function(velbora_read_changelog)
    file(READ ${velbora_changelog} text)
    set(line_number 0)
    set(reading OFF)        # in a release, rather than the preamble or [Unreleased]
    set(version "")
    set(newest_version "")
    set(newest_date "")
    set(previous_date "")
    set(debian "")
    set(releases "")
    set(entry "")
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" end)
        if(end EQUAL -1)
            set(line "${text}")
            set(text "")
        else()
            string(SUBSTRING "${text}" 0 ${end} line)
            math(EXPR end "${end} + 1")
            string(SUBSTRING "${text}" ${end} -1 text)
        endif()
        math(EXPR line_number "${line_number} + 1")
        string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")

        if(line MATCHES "^## ")
            velbora_end_release()
            set(reading OFF)
            if(line MATCHES "^## \\[Unreleased\\]$")
                continue()
            endif()
            if(NOT line MATCHES "^## \\[([0-9]+(\\.[0-9]+)*)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
                velbora_changelog_error("'${line}' is no release heading: write '## [VERSION] - YYYY-MM-DD'.")
            endif()
            set(version ${CMAKE_MATCH_1})
            set(date ${CMAKE_MATCH_3})
            # The Debian changelog's time, and a check that the date is one.
            execute_process(COMMAND date -u -d "${date} 00:00:00" +%s
                            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
            if(NOT status EQUAL 0)
                velbora_changelog_error("release ${version}'s date ${date} is no day of the calendar.")
            endif()
            # Debian wants each entry later than the one below it: a release of
            # the same day as the one above it is an hour older.
            if(date STREQUAL previous_date)
                math(EXPR epoch "${previous_epoch} - 3600")
            endif()
            execute_process(COMMAND date -u -R -d @${epoch} OUTPUT_VARIABLE rfc_date OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(newest_version STREQUAL "")
                set(newest_version ${version})
                set(newest_date ${date})
                set(newest_epoch ${epoch})
            elseif(NOT version VERSION_LESS previous_version OR date STRGREATER previous_date)
                velbora_changelog_error("release ${version} of ${date} is below ${previous_version} of "
                                        "${previous_date}, but is not older: the newest release comes first.")
            endif()
            set(previous_version ${version})
            set(previous_date ${date})
            set(previous_epoch ${epoch})
            set(reading ON)
            set(section "")
            set(release_debian "")
            set(release_xml "")
            set(list_open OFF)
            set(entries 0)
        elseif(NOT reading)
            # The title and what comes before the first release say nothing of one.
        elseif(line STREQUAL "" OR line MATCHES "^\\[[^]]+\\]: ")
            # A blank line ends an entry; a link's target is no entry.
            velbora_end_entry()
        elseif(line MATCHES "^### (.+)$")
            velbora_end_entry()
            velbora_end_list()
            set(section "${CMAKE_MATCH_1}")
            velbora_xml_escape(xml "${section}")
            string(APPEND release_xml "        <p>${xml}:</p>\n")
            string(APPEND release_debian "  * ${section}:\n")
        elseif(line MATCHES "^#")
            velbora_changelog_error("'${line}': a release holds sections '### Added', '### Fixed' "
                                    "and so on, no other heading.")
        elseif(line MATCHES "^[-*] +(.*)$")
            velbora_end_entry()
            set(entry "${CMAKE_MATCH_1}")
            set(entry_is_item ON)
        else()
            string(STRIP "${line}" line)
            if(entry STREQUAL "")
                set(entry "${line}")
                set(entry_is_item OFF)
            else()
                string(APPEND entry " ${line}")
            endif()
        endif()
    endwhile()
    velbora_end_release()
    set(VELBORA_NEWEST_RELEASE "${newest_version}" PARENT_SCOPE)
    set(VELBORA_RELEASE_DATE "${newest_date}" PARENT_SCOPE)
    set(VELBORA_RELEASE_EPOCH "${newest_epoch}" PARENT_SCOPE)
    set(VELBORA_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
    string(REGEX REPLACE "\n$" "" releases "${releases}")
    set(VELBORA_METAINFO_RELEASES "${releases}" PARENT_SCOPE)
endfunction()

velbora_read_changelog()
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
