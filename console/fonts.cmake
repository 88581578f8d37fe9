# SPDX-License-Identifier: MIT
# The faces the window draws with, embedded as subsets: at build time the Simplified Chinese serif
# (regular and bold, for "宋体") and sans (for the default face's Chinese) are cut down to the
# characters of the window's texts, found in every file of this folder, trace/, logview/ and
# serial/, and built into the library pelx_fonts as resources. Without PELX_SUBSET_FONTS the
# window takes the whole faces from the system.
option(PELX_SUBSET_FONTS "Embed subsets of the window's faces (needs fonttools and fonts-noto-cjk)" ON)
set(PELX_NOTO_CJK_DIR /usr/share/fonts/opentype/noto
    CACHE PATH "Where the Noto CJK collections are (Debian's fonts-noto-cjk)")
set(PELX_SERIF_SUBSET "PELX Console Serif SC")
set(PELX_SANS_SUBSET "PELX Console Sans SC")
set(PELX_SERIF_SUBSET "${PELX_SERIF_SUBSET}" PARENT_SCOPE)
set(PELX_SANS_SUBSET "${PELX_SANS_SUBSET}" PARENT_SCOPE)

add_library(pelx_fonts STATIC fonts.h fonts.cpp)
target_include_directories(pelx_fonts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelx_fonts PUBLIC Qt6::Gui)
target_link_libraries(pelx_console PRIVATE pelx_fonts)

if(NOT PELX_SUBSET_FONTS)
    return()
endif()

# pyftsubset's own interpreter is the Python that has fontTools.
find_program(PELX_PYFTSUBSET pyftsubset)
if(PELX_PYFTSUBSET)
    file(STRINGS ${PELX_PYFTSUBSET} pelx_shebang LIMIT_COUNT 1)
    string(REGEX REPLACE "^#! *([^ ]+).*" "\\1" PELX_FONTTOOLS_PYTHON "${pelx_shebang}")
endif()
set(pelx_serif_regular ${PELX_NOTO_CJK_DIR}/NotoSerifCJK-Regular.ttc)
set(pelx_serif_bold ${PELX_NOTO_CJK_DIR}/NotoSerifCJK-Bold.ttc)
set(pelx_sans_regular ${PELX_NOTO_CJK_DIR}/NotoSansCJK-Regular.ttc)
if(NOT PELX_PYFTSUBSET OR NOT EXISTS ${pelx_serif_regular} OR NOT EXISTS ${pelx_serif_bold}
   OR NOT EXISTS ${pelx_sans_regular})
    message(FATAL_ERROR "Cutting the window's faces needs Debian's fonttools and fonts-noto-cjk "
                        "(scripts/setup.sh installs them), or -DPELX_SUBSET_FONTS=OFF")
endif()

set(pelx_fonts_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(pelx_subset_tool ${CMAKE_CURRENT_SOURCE_DIR}/fontsubset.py)
# The window's own texts, the trace window's and the receive log's, and the serial link's that
# its port tooltip shows (the port listing, the quiet time in use). Run on every build (it takes a few milliseconds), so that a text added
# anywhere in these folders is found; the faces are cut again only when the characters change.
add_custom_target(pelx_font_characters
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pelx_fonts_dir}
    COMMAND ${PELX_FONTTOOLS_PYTHON} ${pelx_subset_tool} collect
            --texts ${CMAKE_CURRENT_SOURCE_DIR}
            --texts ${PROJECT_SOURCE_DIR}/trace --texts ${PROJECT_SOURCE_DIR}/logview
            --texts ${PROJECT_SOURCE_DIR}/serial --out ${pelx_fonts_dir}/chars.txt
    BYPRODUCTS ${pelx_fonts_dir}/chars.txt
    COMMENT "Collecting the characters of the window's texts"
    VERBATIM)
set(pelx_subset_files
    ${pelx_fonts_dir}/PELXConsoleSerifSC-Regular.otf
    ${pelx_fonts_dir}/PELXConsoleSerifSC-Bold.otf
    ${pelx_fonts_dir}/PELXConsoleSansSC-Regular.otf)
add_custom_command(
    OUTPUT ${pelx_subset_files}
    COMMAND ${PELX_FONTTOOLS_PYTHON} ${pelx_subset_tool} subset
            --chars ${pelx_fonts_dir}/chars.txt --out-dir ${pelx_fonts_dir}
            --face ${pelx_serif_regular} "Noto Serif CJK SC" ${PELX_SERIF_SUBSET} Regular
                   PELXConsoleSerifSC-Regular.otf
            --face ${pelx_serif_bold} "Noto Serif CJK SC" ${PELX_SERIF_SUBSET} Bold
                   PELXConsoleSerifSC-Bold.otf
            --face ${pelx_sans_regular} "Noto Sans CJK SC" ${PELX_SANS_SUBSET} Regular
                   PELXConsoleSansSC-Regular.otf
    DEPENDS ${pelx_fonts_dir}/chars.txt ${pelx_subset_tool}
    COMMENT "Cutting the window's faces down to the characters of its texts"
    VERBATIM)
# Stored uncompressed, so that the font database reads them where they lie in the program.
set_source_files_properties(${pelx_subset_files} PROPERTIES GENERATED TRUE)
add_dependencies(pelx_fonts pelx_font_characters)
qt_add_resources(pelx_fonts pelx_fonts PREFIX /pelx/fonts BASE ${pelx_fonts_dir}
                 FILES ${pelx_subset_files} OPTIONS --no-compress)
