# Read by cpack: the package's timestamps come from the configured
# SOURCE_DATE_EPOCH, unless one is given to cpack itself.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_VELBORA_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VELBORA_SOURCE_DATE_EPOCH}")
endif()
