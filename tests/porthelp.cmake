# SPDX-License-Identifier: MIT
# The port listing's text from given ports and variables, on every system with its own port
# names (support/portfacts_*.cpp), and the live tooltip of the real window.
if(WIN32)
    set(pelx_portfacts support/portfacts.h support/portfacts_win.cpp)
else()
    set(pelx_portfacts support/portfacts.h support/portfacts_unix.cpp)
endif()
pelx_add_test(portlisting SOURCES tst_portlisting.cpp ${pelx_portfacts} LIBS pelx_serial)
pelx_add_test(porthelp SOURCES tst_porthelp.cpp ${pelx_portfacts} LIBS pelx_console pelx_formbinding)
