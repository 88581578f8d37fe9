# SPDX-License-Identifier: MIT
# pelx_add_manpage(<target> NAME <one-line description> [INCLUDE <file.h2m>])
# Makes the manual page <target>.1 from the program's own --help and --version with help2man at
# build time, compressed as Debian keeps manual pages, and installs it into section 1. The program
# must answer both options without a display. INCLUDE adds sections help2man cannot read from
# --help (ENVIRONMENT, EXAMPLES …). The page is dated from the newest entry of CHANGELOG.md, so
# that the same sources give the same page.
function(pelx_add_manpage target)
    cmake_parse_arguments(ARG "" "NAME;INCLUDE" "" ${ARGN})
    if(NOT PELX_HELP2MAN)
        message(WARNING "help2man is not installed: no manual page for ${target} "
                        "(scripts/setup.sh installs it)")
        return()
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    set(include_args)
    if(ARG_INCLUDE)
        set(include_args --include=${ARG_INCLUDE})
    endif()
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PELX_RELEASE_EPOCH}
                ${PELX_HELP2MAN} --no-info --section=1 --name=${ARG_NAME} ${include_args}
                --output=${page} $<TARGET_FILE:${target}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${target} ${ARG_INCLUDE}
        COMMENT "Making the manual page ${target}.1"
        VERBATIM)
    add_custom_target(${target}-manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
