# SPDX-License-Identifier: MIT
# What a screen reader reads of the console, through AT-SPI, in Chinese and in English: the real
# program on the virtual board, in a D-Bus session of its own on Xvfb.
if(NOT WIN32)
    foreach(language IN ITEMS zh_CN en)
        add_test(NAME accessibility_${language}
                 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tst_accessibility.sh ${PROJECT_SOURCE_DIR}
                         $<TARGET_FILE:pelx-console> $<TARGET_FILE:pelx-board-sim> ${language})
        set_tests_properties(accessibility_${language} PROPERTIES
                             SKIP_RETURN_CODE 77 TIMEOUT 120
                             FIXTURES_REQUIRED pelx_program_built) # the program, not relinking
    endforeach()
endif()
