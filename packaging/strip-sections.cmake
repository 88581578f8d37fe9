# SPDX-License-Identifier: MIT
# Run by CPack after it has installed and stripped the files to be packaged: takes the .comment
# and .note sections out of every ELF file too, which plain strip leaves and which no one needs at
# run time (the build-id note stays). CPack passes the staging folder.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
    if(IS_SYMLINK "${path}")
        continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${CPACK_PELX_STRIP}" --remove-section=.comment
                                --remove-section=.note "${path}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
