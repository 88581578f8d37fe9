# SPDX-License-Identifier: MIT
# The request/answer layer, against a pseudo-terminal the test plays the board on.
pelx_add_test(requestlink SOURCES tst_requestlink.cpp LIBS pelx_link)
# The board's operations, driven as the Python module drives them.
pelx_add_test(board SOURCES tst_board.cpp LIBS pelx_link)
