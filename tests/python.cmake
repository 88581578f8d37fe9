# SPDX-License-Identifier: MIT
# The Python module pelx under pytest, against the virtual board: one ctest entry per test file
# (python_board, python_port …), so that `ctest -R python` runs them all. Linux only: the module
# is built there.
if(WIN32 OR NOT TARGET _pelx)
    return()
endif()
set(pelx_python_env "PYTHONPATH=${PROJECT_BINARY_DIR}/python" PYTHONDONTWRITEBYTECODE=1
    "PELX_PROGRAM=$<TARGET_FILE:pelx>")
# In the sanitized tree the module carries AddressSanitizer, which must be loaded before
# anything else of the interpreter's; the interpreter's own memory is not the module's to
# account for, so leaks are not looked for there.
if(PELX_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE pelx_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE pelx_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND pelx_python_env "LD_PRELOAD=${pelx_asan}:${pelx_ubsan}"
         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()
file(GLOB pelx_python_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/python/test_*.py)
foreach(test_file IN LISTS pelx_python_tests)
    get_filename_component(name ${test_file} NAME_WE)
    string(REGEX REPLACE "^test_" "python_" name ${name})
    add_test(NAME ${name}
             COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${test_file})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${pelx_python_env}"
        LABELS python TIMEOUT 300)
endforeach()
