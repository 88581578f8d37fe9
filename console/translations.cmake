# SPDX-License-Identifier: MIT
# The window's translations. Its texts are Simplified Chinese, the source language; each
# translations/pelx-console_<language>.ts is kept up to date with lupdate from the window's
# sources (cmake --build build --target update_translations), compiled by lrelease and built into
# the window's library under :/i18n. The language is chosen in language.h.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
target_sources(pelx_console PRIVATE language.h language.cpp)
# Beside the window's own sources, lupdate reads those of the libraries whose texts the window
# shows: the trace's lines and its window, the receive log's menu, and the port field's tooltip.
# Those of the other folders' libraries are named by their full paths.
get_target_property(pelx_window_sources pelx_console SOURCES)
set(pelx_shown_sources "")
foreach(pelx_shown pelx_trace pelx_tracewindow pelx_receivelog)
    get_target_property(pelx_shown_dir ${pelx_shown} SOURCE_DIR)
    get_target_property(pelx_shown_files ${pelx_shown} SOURCES)
    list(TRANSFORM pelx_shown_files PREPEND ${pelx_shown_dir}/)
    list(APPEND pelx_shown_sources ${pelx_shown_files})
endforeach()
qt_add_translations(pelx_console
    TS_FILES translations/pelx-console_en.ts
    SOURCES ${pelx_window_sources} ${pelx_shown_sources}
            ../protocol/parametertable.h # the parameters' captions
            ../serial/portlisting.cpp ../serial/portnames_unix.cpp ../serial/portnames_win.cpp
            ../serial/quiettime.cpp
    RESOURCE_PREFIX /i18n
    LUPDATE_OPTIONS -source-language zh_CN -locations none -no-obsolete)

# Qt's own texts (its file dialogs, the fields' and the log's context menus) in Simplified
# Chinese for the Chinese window: Debian's qt6-translations-l10n, built in under :/i18n beside the
# window's own, so that nothing more ships with the program. The file is the same on every
# platform, so a cross build takes the host's.
find_file(PELX_QTBASE_ZH_CN_QM qtbase_zh_CN.qm
          HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}"
          PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH)
if(PELX_QTBASE_ZH_CN_QM)
    set_source_files_properties(${PELX_QTBASE_ZH_CN_QM} PROPERTIES
                                QT_RESOURCE_ALIAS qtbase_zh_CN.qm)
    qt_add_resources(pelx_console qt_translations PREFIX /i18n FILES ${PELX_QTBASE_ZH_CN_QM})
else()
    message(WARNING "qtbase_zh_CN.qm not found (Debian: qt6-translations-l10n): Qt's own texts "
                    "stay English in the Chinese window")
endif()
