# SPDX-License-Identifier: MIT
# The parameter file shared by the window and the command line.
pelx_add_test(parameterfile SOURCES tst_parameterfile.cpp LIBS pelx_protocol)
# The parameter table: typed frames, ranges, and every parameter's round trip.
pelx_add_test(parametertable SOURCES tst_parametertable.cpp LIBS pelx_protocol pelx_conversions
                                                                    pelx_commandcodes)
