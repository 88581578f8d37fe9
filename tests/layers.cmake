# SPDX-License-Identifier: MIT
# The layers, lowest first: a folder may include headers from and link libraries of its own
# layer and the layers below it, never above. The "layers" test checks every library defined in
# these folders (its links and its whole include path) and every quoted include of their files.
set(pelx_layers conversions protocol serial link "logview trace" "console cli python")

set(pelx_layer_lines "")
set(pelx_rank 0)
foreach(layer IN LISTS pelx_layers)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
            continue()
        endif()
        string(APPEND pelx_layer_lines "folder|${folder}|${pelx_rank}\n")
        get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t IN LISTS targets)
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY")
                set(links "$<JOIN:$<TARGET_PROPERTY:${t},INTERFACE_LINK_LIBRARIES>,$<COMMA>>")
                set(includes "$<JOIN:$<TARGET_PROPERTY:${t},INTERFACE_INCLUDE_DIRECTORIES>,$<COMMA>>")
            elseif(type MATCHES "_LIBRARY$")
                set(links "$<JOIN:$<TARGET_PROPERTY:${t},LINK_LIBRARIES>,$<COMMA>>")
                set(includes "$<JOIN:$<TARGET_PROPERTY:${t},INCLUDE_DIRECTORIES>,$<COMMA>>")
            else()
                continue()
            endif()
            string(APPEND pelx_layer_lines "target|${t}|${folder}|${links}|${includes}\n")
        endforeach()
    endforeach()
    math(EXPR pelx_rank "${pelx_rank} + 1")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layers.txt CONTENT "${pelx_layer_lines}")

add_test(NAME layers
         COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_CURRENT_BINARY_DIR}/layers.txt
                 -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/scripts/checklayers.cmake)

# Within the layers: platform code only in platform files (x_win.cpp, x_unix.cpp ... chosen in
# CMakeLists.txt), and the units of each folder including each other as a tree, never in a
# circle. Both fail with the file and line, or the circle, that they found.
set(pelx_source_folders "")
foreach(layer IN LISTS pelx_layers ITEMS app)
    string(REPLACE " " ";" folders "${layer}")
    list(APPEND pelx_source_folders ${folders})
endforeach()
add_test(NAME layers_platform_code
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} "-DFOLDERS=${pelx_source_folders}"
                 -P ${PROJECT_SOURCE_DIR}/scripts/checkplatformcode.cmake)
add_test(NAME layers_unit_circles
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} "-DFOLDERS=${pelx_source_folders}"
                 -P ${PROJECT_SOURCE_DIR}/scripts/checkunits.cmake)
