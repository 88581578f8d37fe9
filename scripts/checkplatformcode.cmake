# SPDX-License-Identifier: MIT
# cmake -DSOURCE=<project> "-DFOLDERS=<folder;...>" -P checkplatformcode.cmake
# Fails when a source file of the given folders branches on the platform (#if / #ifdef /
# #ifndef / #elif on Q_OS_*, _WIN32, __linux__, ...) or includes a system's own header
# (<windows.h>, <unistd.h>, <sys/...>, ...) or a Qt class of one platform's line (<QSerialPort>,
# <QWinEventNotifier>) and is not a platform file. Platform code lives in
# files of its own, one per platform, chosen in CMakeLists.txt: their names end in _win, _linux,
# _unix, _generic or _qt (serialline_win.cpp, portnames_unix.cpp), and wincomm.h is the Windows
# build's own header.
cmake_minimum_required(VERSION 3.25)

set(platformMacros "Q_OS_[A-Z0-9_]+|Q_CC_[A-Z0-9_]+|_WIN32|_WIN64|WIN32|_WINDOWS|WINAPI_FAMILY|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__|__linux__|__linux|__gnu_linux__|__unix__|__unix|__APPLE__|__MACH__|__FreeBSD__|__NetBSD__|__OpenBSD__|__sun|_POSIX_VERSION")
set(branch "#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)[ \t(!][^\n]*")
set(branchOnPlatform "(^|[^A-Za-z0-9_])(${platformMacros})([^A-Za-z0-9_]|$)")
set(systemHeader "#[ \t]*include[ \t]*<(windows|winbase|winioctl|setupapi|winsock2|io|unistd|fcntl|termios|poll|dirent|dlfcn|pthread)\\.h>|#[ \t]*include[ \t]*<(sys|linux|asm)/[^>]*>")
# Qt's classes of one platform's line: Qt Serial Port is the line of the builds other than
# Windows', QWinEventNotifier the Windows line's.
string(APPEND systemHeader "|#[ \t]*include[ \t]*<(QtSerialPort/)?(QSerialPort|QSerialPortInfo|QWinEventNotifier|qt_windows\\.h)>")
set(platformFile "_(win|linux|unix|generic|qt)$|^wincomm$")

set(problems "")

# Appends "<file>:<line>: <text>" to `problems` for every line of `file` that matches the line
# pattern `pattern` (from the line's start, after blanks) and, with the comment taken off, `also`.
# The file is searched as text: its lines hold semicolons, which a CMake list would split.
function(scan file pattern also)
    file(READ "${file}" rest)
    set(line 1)
    while(TRUE)
        string(REGEX MATCH "(^|\n)[ \t]*(${pattern})" found "${rest}")
        if(NOT found)
            break()
        endif()
        string(FIND "${rest}" "${found}" at)
        string(SUBSTRING "${rest}" 0 ${at} before)
        string(REGEX REPLACE "[^\n]" "" breaks "${before}${found}")
        string(LENGTH "${breaks}" count)
        math(EXPR line "${line} + ${count}")
        string(STRIP "${found}" shown)
        string(REGEX REPLACE "//.*$" "" code "${shown}")
        if(code MATCHES "${also}")
            file(RELATIVE_PATH rel ${SOURCE} "${file}")
            list(APPEND problems "${rel}:${line}: ${shown}")
        endif()
        string(LENGTH "${found}" length)
        math(EXPR next "${at} + ${length}")
        string(SUBSTRING "${rest}" ${next} -1 rest)
    endwhile()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(fileCount 0)
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
    foreach(file IN LISTS files)
        math(EXPR fileCount "${fileCount} + 1")
        get_filename_component(stem "${file}" NAME_WE)
        if(NOT stem MATCHES "${platformFile}")
            scan("${file}" "${branch}" "${branchOnPlatform}")
            scan("${file}" "${systemHeader}" ".")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Platform code outside platform files (move it into <name>_win.cpp, "
                        "<name>_unix.cpp ... chosen in CMakeLists.txt):\n  ${text}")
endif()
message(STATUS "platform code: ${fileCount} files, platform branches and system headers only "
               "in platform files")
