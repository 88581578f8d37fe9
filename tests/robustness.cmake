# SPDX-License-Identifier: MIT
# The window's receive path on a real pseudo-terminal (and against the virtual board).
pelx_add_test(receivepath SOURCES tst_receivepath.cpp consolerig.h LIBS pelx_console pelx_formbinding)
# The window under hostile field input and a flooded line.
pelx_add_test(robustness SOURCES tst_robustness.cpp consolerig.h
              LIBS pelx_console pelx_formbinding pelx_trace pelx_tracewindow
              SOAK randomFlood repliesAmidGarbage)
