# SPDX-License-Identifier: MIT
# The window's form, with no line behind it.
pelx_add_test(form SOURCES tst_form.cpp controltable.h LIBS pelx_console pelx_formbinding)
# The same window centred on a 1920 x 1080 screen instead of the offscreen default 800 x 800 (a
# screen of the offscreen platform: under Wine the screen is the X display's).
if(NOT WIN32)
    add_test(NAME form_fullhd COMMAND tst_form centredOnTheScreen window)
    set_tests_properties(form_fullhd PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-1920x1080.json")
endif()
# The window on a line.
pelx_add_test(monitorfrm SOURCES tst_monitorfrm.cpp consolerig.h
              LIBS pelx_console pelx_formbinding pelx_trace pelx_tracewindow pelx_conversions)
