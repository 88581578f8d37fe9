# SPDX-License-Identifier: MIT
# The parameter file shared by the window and the command line.
pelx_add_test(parameterfile SOURCES tst_parameterfile.cpp LIBS pelx_protocol)
