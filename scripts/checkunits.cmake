# SPDX-License-Identifier: MIT
# cmake -DSOURCE=<project> "-DFOLDERS=<folder;...>" -P checkunits.cmake
# Fails when the units of a folder include each other in a circle. A unit is a header and its
# sources by name (x.h, x.cpp, and the platform files x_win.cpp, x_unix.cpp ...); an arrow runs
# from a unit to every unit of the same folder whose header one of its files includes with
# quotes. The arrows of a folder must form a tree (no unit reaches itself again), so that each
# unit can be read, tested and replaced on top of the ones below it.
cmake_minimum_required(VERSION 3.25)

# Circles that are known and being taken apart, as "<folder>: <unit> <unit> ...". A circle is
# let through only while it lies within one of these; nothing else may be added here.
set(knownCircles
    # The window and the extras that it creates and that reach back into its controls.
    "console: accessibility monitorfrm parameterfiles windowextras"
)

set(problems "")
set(unitCount 0)

# The unit of `file` (absolute) within folder `root`: its path below the folder without the
# extension and without a platform suffix.
function(unit_of root file out)
    file(RELATIVE_PATH rel "${root}" "${file}")
    string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
    string(REGEX REPLACE "_(win|linux|unix|generic|qt)$" "" rel "${rel}")
    set(${out} "${rel}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS FOLDERS)
    set(root ${SOURCE}/${folder})
    file(GLOB_RECURSE files ${root}/*.h ${root}/*.cpp)
    set(units "")
    foreach(file IN LISTS files)
        unit_of("${root}" "${file}" u)
        list(APPEND units "${u}")
    endforeach()
    list(REMOVE_DUPLICATES units)
    foreach(u IN LISTS units)
        set(arrows_${u} "")
    endforeach()

    # The arrows, from the quoted includes that name a header of this folder.
    foreach(file IN LISTS files)
        unit_of("${root}" "${file}" from)
        get_filename_component(here "${file}" DIRECTORY)
        file(STRINGS "${file}" includeLines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(inc IN LISTS includeLines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${inc}")
            set(header "")
            if(EXISTS "${here}/${name}")
                get_filename_component(header "${here}/${name}" ABSOLUTE)
            else()
                foreach(f IN LISTS files)
                    string(FIND "${f}" "/${name}" at REVERSE)
                    string(LENGTH "${f}" fl)
                    string(LENGTH "/${name}" nl)
                    math(EXPR tail "${fl} - ${nl}")
                    if(at GREATER -1 AND at EQUAL tail)
                        set(header "${f}")
                        break()
                    endif()
                endforeach()
            endif()
            string(FIND "${header}" "${root}/" inside)
            if(NOT inside EQUAL 0)
                continue() # Qt's, the system's, or another folder's (the layers test's part)
            endif()
            unit_of("${root}" "${header}" to)
            if(NOT to STREQUAL from)
                list(APPEND arrows_${from} "${to}")
            endif()
        endforeach()
    endforeach()

    # What each unit reaches; two units that reach each other lie on one circle.
    foreach(u IN LISTS units)
        math(EXPR unitCount "${unitCount} + 1")
        set(reach "")
        set(todo ${arrows_${u}})
        while(todo)
            list(POP_FRONT todo v)
            if(NOT v IN_LIST reach)
                list(APPEND reach "${v}")
                list(APPEND todo ${arrows_${v}})
            endif()
        endwhile()
        set(reach_${u} "${reach}")
    endforeach()
    set(seen "")
    foreach(u IN LISTS units)
        if(u IN_LIST seen OR NOT u IN_LIST reach_${u})
            continue()
        endif()
        set(circle "")
        foreach(v IN LISTS units)
            if(v IN_LIST reach_${u} AND u IN_LIST reach_${v})
                list(APPEND circle "${v}")
            endif()
        endforeach()
        list(SORT circle)
        list(APPEND seen ${circle})

        # Let through while it lies within a known circle of this folder.
        set(known FALSE)
        foreach(k IN LISTS knownCircles)
            if(NOT k MATCHES "^${folder}: (.*)$")
                continue()
            endif()
            string(REPLACE " " ";" allowed "${CMAKE_MATCH_1}")
            set(inside TRUE)
            foreach(v IN LISTS circle)
                if(NOT v IN_LIST allowed)
                    set(inside FALSE)
                endif()
            endforeach()
            if(inside)
                set(known TRUE)
            endif()
        endforeach()

        # One way round, for the message: from the first unit along arrows inside the circle
        # until a unit comes again.
        set(path "")
        set(v "${u}")
        while(NOT v IN_LIST path)
            list(APPEND path "${v}")
            foreach(w IN LISTS arrows_${v})
                if(w IN_LIST circle)
                    set(v "${w}")
                    break()
                endif()
            endforeach()
        endwhile()
        list(FIND path "${v}" start)
        list(SUBLIST path ${start} -1 path)
        list(APPEND path "${v}")
        list(JOIN path " → " way)
        list(JOIN circle ", " members)
        if(known)
            message(STATUS "units: known circle in ${folder}/ (${members}), listed in "
                           "checkunits.cmake until it is taken apart")
        else()
            list(APPEND problems "${folder}/: ${way} (units on the circle: ${members})")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Units that include each other in a circle (move what both need into a "
                        "unit below them):\n  ${text}")
endif()
message(STATUS "units: ${unitCount} units, their includes within each folder form a tree")
