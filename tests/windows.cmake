# SPDX-License-Identifier: MIT
# The Windows console on a COM port that the Wine prefix maps to the virtual board's
# pseudo-terminal; scripts/test-windows.sh runs it with the board.
if(WIN32)
    pelx_add_test(wineline SOURCES tst_wineline.cpp wineboard.h LIBS pelx_console)
endif()
