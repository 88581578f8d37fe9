# SPDX-License-Identifier: MIT
# The faces embedded as subsets of the window's characters.
if(PELX_SUBSET_FONTS)
    pelx_add_test(fonts SOURCES tst_fonts.cpp LIBS pelx_console)
endif()
