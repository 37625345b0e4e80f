# Answers the tools' questions about a changelog with the configure step's own
# parser, so that one that the configure step refuses is refused here with the
# same message. Prints plain lines on standard output:
#   releases        each release as "VERSION DAY", the newest first
#   unreleased      the number of entries under [Unreleased]
#   notes VERSION   that release's text for its release notes
# Usage: cmake -DVELBORA_CHANGELOG=FILE -DQUERY=releases|unreleased|notes [-DVERSION=V] -P ChangelogQuery.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT DEFINED VELBORA_CHANGELOG OR NOT DEFINED QUERY)
    message(FATAL_ERROR "usage: cmake -DVELBORA_CHANGELOG=FILE -DQUERY=releases|unreleased|notes [-DVERSION=V] "
                        "-P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ChangelogReader.cmake)
velbora_read_changelog(${VELBORA_CHANGELOG})
set(answer "")
if(QUERY STREQUAL "releases")
    foreach(release IN LISTS VELBORA_RELEASES)
        string(APPEND answer "${release}\n")
    endforeach()
elseif(QUERY STREQUAL "unreleased")
    set(answer "${VELBORA_UNRELEASED_ENTRIES}\n")
elseif(QUERY STREQUAL "notes")
    if(NOT DEFINED VELBORA_RELEASE_NOTES_${VERSION})
        message(FATAL_ERROR "CHANGELOG.md has no release '${VERSION}'.")
    endif()
    set(answer "${VELBORA_RELEASE_NOTES_${VERSION}}")
else()
    message(FATAL_ERROR "QUERY='${QUERY}': ask for releases, unreleased or notes.")
endif()
# By a child on the same standard output: opening /dev/stdout anew would have
# its own place in a file that the caller's output goes to, and write over it.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${answer}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the answer could not be written: ${status}")
endif()
