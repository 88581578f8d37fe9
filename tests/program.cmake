# SPDX-License-Identifier: MIT
# The window's program as the system ends it: SIGTERM, SIGHUP and SIGINT end it as its close
# does (the port's lock file and the spool files gone, the status 128 + the signal), the real
# program on the virtual board, on an X display of its own. Linux only: signals and the board.
if(WIN32)
    return()
endif()
pelx_add_test(endsignals SOURCES tst_endsignals.cpp XVFB)
target_compile_definitions(tst_endsignals PRIVATE PELX_CONSOLE_PROGRAM="$<TARGET_FILE:pelx-console>"
                                                  PELX_PROGRAM="$<TARGET_FILE:pelx>")
add_dependencies(tst_endsignals pelx-console pelx pelx-board-sim)
