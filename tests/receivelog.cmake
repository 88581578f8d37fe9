# SPDX-License-Identifier: MIT
pelx_add_test(receivelog SOURCES tst_receivelog.cpp LIBS pelx_receivelog)
pelx_add_test(logbuffer SOURCES tst_logbuffer.cpp LIBS pelx_logbuffer)
