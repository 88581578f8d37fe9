pelx_add_test(receivelog SOURCES tst_receivelog.cpp LIBS pelx_receivelog)
