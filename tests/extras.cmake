# SPDX-License-Identifier: MIT
pelx_add_test(tracemodel SOURCES tst_tracemodel.cpp startblock.h LIBS pelx_trace)
pelx_add_test(tracedelegate SOURCES tst_tracedelegate.cpp LIBS pelx_console)
pelx_add_test(windowextras SOURCES tst_windowextras.cpp consolerig.h LIBS pelx_console)
pelx_add_test(parameterfiles SOURCES tst_parameterfiles.cpp consolerig.h LIBS pelx_console)
