# SPDX-License-Identifier: MIT
pelx_add_test(fieldconversions SOURCES tst_fieldconversions.cpp LIBS pelx_conversions)
pelx_add_test(module1 SOURCES tst_module1.cpp modulebench.h LIBS pelx_protocol)
pelx_add_test(mscomm SOURCES tst_mscomm.cpp LIBS pelx_serial SOAK vanishedPortStaysIdle)
pelx_add_test(porttext SOURCES tst_porttext.cpp LIBS pelx_serial)
# Why an open failed, as Linux tells it: the device's kind, who holds it, stale lock files.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pelx_add_test(openfailure SOURCES tst_openfailure.cpp LIBS pelx_serial)
endif()
