# SPDX-License-Identifier: MIT
# The checks on the kernel's real serial drivers: scripts/test-drivers.sh runs tst_drivers inside
# a QEMU guest, with an FTDI adapter and a 16550 UART wired to virtual boards. Not registered
# with ctest: it needs that guest's devices.
if(NOT WIN32)
    add_executable(tst_drivers tst_drivers.cpp)
    target_link_libraries(tst_drivers PRIVATE Qt6::Test pelx_testsupport pelx_formbinding pelx_console)
    # Its read() counts the bytes Qt Serial Port takes from the device, in front of the C
    # library's.
    target_link_options(tst_drivers PRIVATE -Wl,--export-dynamic-symbol=read)
endif()
