# The installer's list of files, in FOLDER, written to LIST as one macro,
# velbora_each_file MACRO FOLDER, that inserts MACRO FOLDER NAME for each file
# in a fixed order: velbora.nsi installs, finds and removes them through it.
# cmake -DFOLDER=... -DLIST=... -P InstallerFiles.cmake
file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT names)
set(lines "!macro velbora_each_file MACRO FOLDER\n")
foreach(name IN LISTS names)
    if(IS_DIRECTORY ${FOLDER}/${name})
        message(FATAL_ERROR "The installer installs files alone, not folders such as ${name}")
    endif()
    string(APPEND lines "  !insertmacro \${MACRO} \"\${FOLDER}\" \"${name}\"\n")
endforeach()
string(APPEND lines "!macroend\n")
file(WRITE ${LIST} "${lines}")
