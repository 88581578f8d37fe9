# SPDX-License-Identifier: MIT
pelx_add_test(tracemodel SOURCES tst_tracemodel.cpp startblock.h LIBS pelx_trace)
pelx_add_test(tracedelegate SOURCES tst_tracedelegate.cpp LIBS pelx_trace pelx_tracewindow)
# What the console builds around its window: its actions and menu, the trace, the silence watch,
# the help and About cards.
pelx_add_test(windowactions SOURCES tst_windowactions.cpp consolerig.h
              LIBS pelx_console pelx_formbinding)
pelx_add_test(consoletrace SOURCES tst_consoletrace.cpp consolerig.h
              LIBS pelx_console pelx_formbinding pelx_trace pelx_tracewindow)
pelx_add_test(silencewatch SOURCES tst_silencewatch.cpp consolerig.h
              LIBS pelx_console pelx_formbinding pelx_trace)
pelx_add_test(helpcards SOURCES tst_helpcards.cpp consolerig.h LIBS pelx_console pelx_formbinding)
# The trace window beside the console, on a screen with room for it beside the console.
if(NOT WIN32)
    add_test(NAME consoletrace_fullhd COMMAND tst_consoletrace traceOpensBesideTheConsole)
    set_tests_properties(consoletrace_fullhd PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-1920x1080.json")
endif()
pelx_add_test(parameterfiles SOURCES tst_parameterfiles.cpp consolerig.h
              LIBS pelx_console pelx_formbinding pelx_tracewindow)
