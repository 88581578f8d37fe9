# SPDX-License-Identifier: MIT
# What leaves the build: the installed tree with its documents and AppStream metadata, the Debian
# package and lintian's verdict on it, the program file's icon and the Windows version record.
# Shell checks in tst_packaging.sh, labelled "packaging".
# Linux only: the Debian package and its checks are built there.
if(WIN32)
    return()
endif()
set(pelx_packaging_check ${CMAKE_CURRENT_SOURCE_DIR}/tst_packaging.sh)

# Installing and packaging need a complete build; this brings the program and the files made
# beside it (manual page, changelog, AppStream metadata) up to date first.
set(pelx_packaged_targets pelx-console pelx pelx-console-package-files pelx_python)
foreach(page IN ITEMS pelx-console-manpage pelx-manpage)
    if(TARGET ${page})
        list(APPEND pelx_packaged_targets ${page})
    endif()
endforeach()
add_test(NAME packaging_build
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${pelx_packaged_targets})
set_tests_properties(packaging_build PROPERTIES FIXTURES_SETUP pelx_program_built)

add_test(NAME packaging_install
         COMMAND ${pelx_packaging_check} install ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
add_test(NAME packaging_deb
         COMMAND ${pelx_packaging_check} deb ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(packaging_install packaging_deb PROPERTIES
                     FIXTURES_REQUIRED pelx_program_built)
if(PELX_SANITIZE) # the unpacked module's import check loads the sanitizers first
    set_tests_properties(packaging_deb PROPERTIES
                         ENVIRONMENT "PELX_PYTHON_PRELOAD=${pelx_asan}:${pelx_ubsan}")
endif()

if(PELX_SUBSET_FONTS)
    add_test(NAME packaging_fonts
             COMMAND ${pelx_packaging_check} fonts ${PROJECT_BINARY_DIR}/console/fonts)
    set_tests_properties(packaging_fonts PROPERTIES FIXTURES_REQUIRED pelx_program_built
                         LABELS packaging SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
add_test(NAME packaging_icon COMMAND ${pelx_packaging_check} icon ${PROJECT_SOURCE_DIR})
add_test(NAME packaging_windows_resource
         COMMAND ${pelx_packaging_check} rc ${PROJECT_BINARY_DIR}/app/pelx-console.rc
                 ${PROJECT_SOURCE_DIR}/packaging/pelx-console.ico)
# pelx.exe's own record: the same product and version, its own file name and description.
add_test(NAME packaging_windows_resource_pelx
         COMMAND ${pelx_packaging_check} rc ${PROJECT_BINARY_DIR}/cli/pelx.rc
                 ${PROJECT_SOURCE_DIR}/packaging/pelx-console.ico pelx
                 "pelx: PELX-RS485上位机调试软件 command line")

set_tests_properties(packaging_build packaging_install packaging_deb packaging_icon
                     packaging_windows_resource packaging_windows_resource_pelx
                     PROPERTIES LABELS packaging TIMEOUT 300)
set_tests_properties(packaging_install packaging_deb packaging_icon packaging_windows_resource
                     packaging_windows_resource_pelx PROPERTIES SKIP_RETURN_CODE 77)
