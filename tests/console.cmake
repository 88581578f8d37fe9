# SPDX-License-Identifier: MIT
pelx_add_test(monitorfrm SOURCES tst_monitorfrm.cpp consolerig.h controltable.h LIBS pelx_console)
# The same window centred on a 1920 x 1080 screen instead of the offscreen default 800 x 800.
add_test(NAME monitorfrm_fullhd COMMAND tst_monitorfrm centredOnTheScreen window)
set_tests_properties(monitorfrm_fullhd PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-1920x1080.json")
