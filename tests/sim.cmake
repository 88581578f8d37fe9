# SPDX-License-Identifier: MIT
# The virtual board, driven through its pseudo-terminal as the console drives a real one.
pelx_add_test(boardsim SOURCES tst_boardsim.cpp LIBS Qt6::SerialPort)
