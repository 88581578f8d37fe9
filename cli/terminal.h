// SPDX-License-Identifier: MIT
#pragma once

// Whether the command line talks to a person: one implementation per platform
// (terminal_unix.cpp, terminal_win.cpp), chosen in CMakeLists.txt.

namespace pelx::cli {

// Whether the standard error stream is a terminal, where a progress line that rewrites itself
// can be read; false for a file or a pipe.
bool StandardErrorIsTerminal();

} // namespace pelx::cli
