# SPDX-License-Identifier: MIT
# The tooltip of the port-number field: its text from given ports and variables, and the live
# tooltip of the real window.
pelx_add_test(porthelp SOURCES tst_porthelp.cpp LIBS pelx_console pelx_formbinding)
