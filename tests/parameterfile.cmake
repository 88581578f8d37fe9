# SPDX-License-Identifier: MIT
# The parameter file shared by the window and the command line.
pelx_add_test(parameterfile SOURCES tst_parameterfile.cpp LIBS pelx_protocol)
# The parameter table: typed frames against the frames the buttons sent before
# (fixtures/parameter-frames.txt), ranges, and every parameter's round trip.
pelx_add_test(parametertable SOURCES tst_parametertable.cpp LIBS pelx_console pelx_protocol
                                                                    pelx_conversions pelx_commandcodes)
qt_add_resources(tst_parametertable parameter_frames PREFIX / BASE fixtures
                 FILES fixtures/parameter-frames.txt)
# Opening a parameter file only when it is a regular one, never waiting on a FIFO or a device.
pelx_add_test(regularfile SOURCES tst_regularfile.cpp LIBS pelx_regularfile)
