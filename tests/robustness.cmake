# The window's receive path on a real pseudo-terminal (and against the virtual board).
pelx_add_test(receivepath SOURCES tst_receivepath.cpp boardprocess.h consolerig.h LIBS pelx_console)
target_compile_definitions(tst_receivepath PRIVATE PELX_BOARD_SIM="$<TARGET_FILE:pelx-board-sim>")
add_dependencies(tst_receivepath pelx-board-sim)
# The window under hostile field input and a flooded line.
pelx_add_test(robustness SOURCES tst_robustness.cpp consolerig.h LIBS pelx_console)
