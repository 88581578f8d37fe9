pelx_add_test(fieldconversions SOURCES tst_fieldconversions.cpp LIBS pelx_conversions)
pelx_add_test(module1 SOURCES tst_module1.cpp LIBS pelx_protocol)
