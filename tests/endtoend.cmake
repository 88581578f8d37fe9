# SPDX-License-Identifier: MIT
# The console's window in the test process and the virtual board as a separate process on a
# pseudo-terminal: every button against the board's own frame handling.
pelx_add_test(endtoend SOURCES tst_endtoend.cpp LIBS pelx_console pelx_formbinding SOAK vanishedPortSoak)
