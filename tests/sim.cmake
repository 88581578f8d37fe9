# The virtual board, driven through its pseudo-terminal as the console drives a real one.
pelx_add_test(boardsim SOURCES tst_boardsim.cpp boardprocess.h LIBS Qt6::SerialPort)
target_compile_definitions(tst_boardsim PRIVATE PELX_BOARD_SIM="$<TARGET_FILE:pelx-board-sim>")
add_dependencies(tst_boardsim pelx-board-sim)
