# SPDX-License-Identifier: MIT
pelx_add_test(receivelog SOURCES tst_receivelog.cpp LIBS pelx_receivelog)
# The spool-file tests count the files in the temporary folder: a folder of their own, so that
# the other programs' logs running beside them are not counted.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/logbuffer-tmp)
pelx_add_test(logbuffer SOURCES tst_logbuffer.cpp LIBS pelx_logbuffer
              ENV TMPDIR=${CMAKE_CURRENT_BINARY_DIR}/logbuffer-tmp)
