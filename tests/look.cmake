# SPDX-License-Identifier: MIT
pelx_add_test(look SOURCES tst_look.cpp LIBS pelx_console)
