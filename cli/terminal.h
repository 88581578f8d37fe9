// SPDX-License-Identifier: MIT
#pragma once

// Whether and how the command line talks to a person: one implementation per platform
// (terminal_unix.cpp, terminal_win.cpp), chosen in CMakeLists.txt.

#include <QIODevice>

#include <cstdio>
#include <memory>

namespace pelx::cli {

// Whether the standard error stream is a terminal, where a progress line that rewrites itself
// can be read; false for a file or a pipe.
bool StandardErrorIsTerminal();

// The device pelx's text goes through to `stream` (stdout or stderr), open for writing: the
// stream itself, taking UTF-8, for a file or a pipe; on Windows, for a console, a device that
// hands the console UTF-16, so that the text reads right on any code page, and whose progress
// line's "erase to the end of the line" works on consoles without virtual-terminal sequences.
std::unique_ptr<QIODevice> OpenStandardStream(std::FILE *stream);

} // namespace pelx::cli
