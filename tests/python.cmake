# SPDX-License-Identifier: MIT
# The Python module pelx under pytest, against the virtual board: one ctest entry per test file
# (python_board, python_port …), so that `ctest -R python` runs them all. Linux only: the module
# is built there.
if(WIN32 OR NOT TARGET _pelx)
    return()
endif()
set(pelx_python_env "PYTHONPATH=${PROJECT_BINARY_DIR}/python" PYTHONDONTWRITEBYTECODE=1
    "PELX_PROGRAM=$<TARGET_FILE:pelx>")
if(PELX_SANITIZE)
    list(APPEND pelx_python_env ${pelx_python_sanitizer_env})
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
