# The installer's list of files: one line for each file in FOLDER, in a fixed
# order, written to LIST for velbora.nsi to install and uninstall by name.
# cmake -DFOLDER=... -DLIST=... -P InstallerFiles.cmake
file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT names)
set(lines "")
foreach(name IN LISTS names)
    if(IS_DIRECTORY ${FOLDER}/${name})
        message(FATAL_ERROR "The installer installs files alone, not folders such as ${name}")
    endif()
    string(APPEND lines "!insertmacro VELBORA_FILE \"${name}\"\n")
endforeach()
file(WRITE ${LIST} "${lines}")
