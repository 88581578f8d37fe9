# SPDX-License-Identifier: MIT
# The tests and scripts on a machine they share with others: beside other X servers that come
# and go.
if(WIN32)
    return()
endif()
# The virtual X display the X tests and scripts start (scripts/xvfb.sh).
add_test(NAME xdisplay COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_xdisplay.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(xdisplay PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
