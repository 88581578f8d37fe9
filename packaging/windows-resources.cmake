# SPDX-License-Identifier: MIT
# pelx_windows_resources(<target> FILE_NAME <name without .exe> DESCRIPTION <text>
#                        INTERNAL_NAME <name> [UTF8_CODE_PAGE])
# Gives a program its Windows resources: the multi-size icon, a version record with the
# project version, the product name, CompanyName and LegalCopyright, and its application
# manifest (pelx-console.manifest.in); UTF8_CODE_PAGE makes UTF-8 its ANSI code page. The
# resource script and the manifest are configured on every host as <binary dir>/<target>.rc and
# <target>.manifest, so that the packaging tests can check them with a cross resource compiler;
# they are built in only on Windows.
set(PELX_PRODUCT_NAME "PELX-RS485上位机调试软件")
function(pelx_windows_resources target)
    cmake_parse_arguments(ARG "UTF8_CODE_PAGE" "FILE_NAME;DESCRIPTION;INTERNAL_NAME" "" ${ARGN})
    # The numeric version fields take "1.00" as 1,0: math() drops the leading zero of the minor
    # part.
    math(EXPR PELX_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
    math(EXPR PELX_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
    set(PELX_ICON_ICO ${PROJECT_SOURCE_DIR}/packaging/pelx-console.ico)
    set(PELX_RC_FILE_NAME "${ARG_FILE_NAME}")
    set(PELX_RC_DESCRIPTION "${ARG_DESCRIPTION}")
    set(PELX_RC_INTERNAL_NAME "${ARG_INTERNAL_NAME}")
    set(PELX_MANIFEST_CODE_PAGE "")
    set(PELX_MANIFEST_ABOUT_CODE_PAGE "")
    if(ARG_UTF8_CODE_PAGE)
        set(PELX_MANIFEST_CODE_PAGE "\n      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")
        set(PELX_MANIFEST_ABOUT_CODE_PAGE ", and UTF-8 as its ANSI code page")
    endif()
    set(PELX_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/pelx-console.manifest.in ${PELX_MANIFEST_FILE}
                   @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/pelx-console.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    if(WIN32)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
        # The resource compiler reports no dependencies: a new icon or manifest must still make
        # the program anew.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                                    OBJECT_DEPENDS "${PELX_ICON_ICO};${PELX_MANIFEST_FILE}")
        set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_FILE_NAME}")
    endif()
endfunction()
