# How replies come whole through USB bridges: the quiet-time rule and what the system says
# about a device.
pelx_add_test(quiettime SOURCES tst_quiettime.cpp ptypair.h LIBS pelx_serial)
# Delivery patterns of real lines and bridges against the window, on pseudo-terminals and the
# virtual board's --latency.
pelx_add_test(bridgedelivery SOURCES tst_bridgedelivery.cpp boardprocess.h consolerig.h
              LIBS pelx_console)
target_compile_definitions(tst_bridgedelivery PRIVATE PELX_BOARD_SIM="$<TARGET_FILE:pelx-board-sim>")
add_dependencies(tst_bridgedelivery pelx-board-sim)
