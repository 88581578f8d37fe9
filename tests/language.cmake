# SPDX-License-Identifier: MIT
# The window's language, with a translation of its own under :/fixture-i18n; run under an English
# locale.
pelx_add_test(language SOURCES tst_language.cpp LIBS pelx_console
              ENV "LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;LANGUAGE=en_US")
qt_add_lrelease(tst_language TS_FILES fixtures/pelx-console_en.ts
                QM_FILES_OUTPUT_VARIABLE pelx_fixture_qm NO_GLOBAL_TARGET)
qt_add_resources(tst_language fixture_translations PREFIX /fixture-i18n
                 BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${pelx_fixture_qm})
# The window in English and in Chinese, under an English locale: its captions, and what it sends.
pelx_add_test(english SOURCES tst_english.cpp controltable.h startblock.h
              LIBS pelx_console pelx_formbinding pelx_trace
              ENV "LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;LANGUAGE=en_US")
pelx_add_test(englishframes SOURCES tst_englishframes.cpp consolerig.h startblock.h
              LIBS pelx_console pelx_formbinding ENV "LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;LANGUAGE=en_US")
# The range hints in Chinese and in English.
pelx_add_test(hints SOURCES tst_hints.cpp LIBS pelx_console pelx_formbinding)
