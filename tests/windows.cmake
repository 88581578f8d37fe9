# SPDX-License-Identifier: MIT
# The Windows console on a COM port that the Wine prefix maps to the virtual board's
# pseudo-terminal; scripts/test-windows.sh runs it with the board. And the Windows serial line
# against a fake driver that fails each of its calls as real drivers do (run in Wine's first
# round with the other test programs).
if(WIN32)
    pelx_add_test(wineline SOURCES tst_wineline.cpp wineboard.h LIBS pelx_console pelx_formbinding)
    pelx_add_test(winline_faults SOURCES tst_winline_faults.cpp consolewindow.h
                  LIBS pelx_serial pelx_console pelx_formbinding)
    pelx_add_test(pnpports SOURCES tst_pnpports.cpp LIBS pelx_serial)
endif()
