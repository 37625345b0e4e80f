# Every timestamp in a package: SOURCE_DATE_EPOCH if given, else the date of
# the last commit, else 00:00 UTC of the newest release's day in CHANGELOG.md
# (from Changelog.cmake), as its Debian changelog gives it, so that a source
# tarball without git builds reproducibly too. cpack reads it through
# CPackProjectConfig.cmake, unless one is given to cpack itself; scripts
# that pack by hand read VELBORA_SOURCE_DATE_EPOCH from the cache.
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
find_package(Git QUIET)
if(NOT source_date_epoch AND GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT source_date_epoch)
    set(source_date_epoch ${VELBORA_RELEASE_EPOCH})
endif()
message(STATUS "Package timestamps (SOURCE_DATE_EPOCH): ${source_date_epoch}")
set(CPACK_VELBORA_SOURCE_DATE_EPOCH "${source_date_epoch}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
set(VELBORA_SOURCE_DATE_EPOCH "${source_date_epoch}" CACHE INTERNAL "Timestamp of every file in the packages")
