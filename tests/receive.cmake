# SPDX-License-Identifier: MIT
pelx_add_test(decodereply SOURCES tst_decodereply.cpp LIBS pelx_protocol)
pelx_add_test(receivehandler SOURCES tst_receivehandler.cpp LIBS pelx_receive)
