# SPDX-License-Identifier: MIT
pelx_add_test(commandhandlers SOURCES tst_commandhandlers.cpp modulebench.h LIBS pelx_protocol)
pelx_add_test(framemeaning SOURCES tst_framemeaning.cpp modulebench.h startblock.h
              LIBS pelx_protocol pelx_conversions)
