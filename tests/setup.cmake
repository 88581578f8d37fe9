# SPDX-License-Identifier: MIT
# The Windows installer's helper: its PATH edits and the files an upgrade takes away, on every
# system (the installer itself is tested under Wine by scripts/test-windows.sh).
pelx_add_test(setupedits SOURCES tst_setupedits.cpp LIBS pelx_setupedits)
