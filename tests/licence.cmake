# SPDX-License-Identifier: MIT
# The licence line on every source file: the script that adds it, checked on a repository of its
# own, and the check of this repository's files, labelled "licence".
# Linux only: the checks are shell scripts.
if(WIN32)
    return()
endif()
add_test(NAME licence_spdx_script
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_spdx.sh ${PROJECT_SOURCE_DIR})
add_test(NAME licence_spdx_headers
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/spdx.sh --check ${PROJECT_SOURCE_DIR})
set_tests_properties(licence_spdx_script licence_spdx_headers PROPERTIES
                     LABELS licence SKIP_RETURN_CODE 77 TIMEOUT 120)
