# SPDX-License-Identifier: MIT
# How replies come whole through USB bridges: the quiet-time rule and what the system says
# about a device.
pelx_add_test(quietrule SOURCES tst_quietrule.cpp quiettable.h LIBS pelx_serial)
pelx_add_test(quiettime SOURCES tst_quiettime.cpp quiettable.h LIBS pelx_serial Qt6::SerialPort)
# Delivery patterns of real lines and bridges against the window, on pseudo-terminals and the
# virtual board's --latency. The table plays each pattern many times and takes over a minute.
pelx_add_test(bridgedelivery SOURCES tst_bridgedelivery.cpp consolerig.h LIBS pelx_console pelx_formbinding
              SOAK repliesComeWhole)
