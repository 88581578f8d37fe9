pelx_add_test(commandhandlers SOURCES tst_commandhandlers.cpp modulebench.h LIBS pelx_protocol)
