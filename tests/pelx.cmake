# SPDX-License-Identifier: MIT
# pelx and the virtual board as two processes on a pseudo-terminal: every command's frame and
# answer, the exit statuses, backup and restore, and the bus of several boards.
pelx_add_test(pelx SOURCES tst_pelx.cpp LIBS pelx_serial pelx_protocol)
if(TARGET tst_pelx) # not under Wine: it includes the virtual board's launcher
    target_compile_definitions(tst_pelx PRIVATE PELX_PROGRAM="$<TARGET_FILE:pelx>")
    add_dependencies(tst_pelx pelx-board-sim pelx)
endif()
# The refusal texts: each parameter's name and range from the parameter table.
pelx_add_test(refusaltext SOURCES tst_refusaltext.cpp LIBS pelx_link)
