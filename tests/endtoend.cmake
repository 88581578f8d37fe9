# The console's window in the test process and the virtual board as a separate process on a
# pseudo-terminal: every button against the board's own frame handling.
pelx_add_test(endtoend SOURCES tst_endtoend.cpp boardprocess.h replytext.h LIBS pelx_console)
target_compile_definitions(tst_endtoend PRIVATE PELX_BOARD_SIM="$<TARGET_FILE:pelx-board-sim>")
add_dependencies(tst_endtoend pelx-board-sim)
