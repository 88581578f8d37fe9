# SPDX-License-Identifier: MIT
# The window's translations. Its texts are Simplified Chinese, the source language; each
# translations/pelx-console_<language>.ts is kept up to date with lupdate from the window's
# sources (cmake --build build --target update_translations), compiled by lrelease and built into
# the window's library under :/i18n. The language is chosen in language.h.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
target_sources(pelx_console PRIVATE language.h language.cpp)
qt_add_translations(pelx_console
    TS_FILES translations/pelx-console_en.ts
    RESOURCE_PREFIX /i18n
    LUPDATE_OPTIONS -source-language zh_CN -locations none)
