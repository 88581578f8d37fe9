# SPDX-License-Identifier: MIT
# The tests and scripts on a machine they share with others: beside other X servers that come
# and go, beside lock files another user's killed run left in /run/lock, and while another
# apt-get holds apt's lock. The last two need root (they skip without it).
if(WIN32)
    return()
endif()
# The virtual X display the X tests and scripts start (scripts/xvfb.sh).
add_test(NAME xdisplay COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_xdisplay.sh ${PROJECT_SOURCE_DIR})
# The pseudo-terminal tests as the user nobody beside stale lock files of root.
add_test(NAME stalelocks COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_stalelocks.sh
                                 $<TARGET_FILE:tst_mscomm> $<TARGET_FILE:tst_quiettime>)
set_tests_properties(stalelocks PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1;PELX_SKIP_SOAK=1")
# scripts/setup.sh's and the build scripts' apt-get (scripts/apt-missing.sh).
add_test(NAME aptlock COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_aptlock.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(xdisplay stalelocks aptlock PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
