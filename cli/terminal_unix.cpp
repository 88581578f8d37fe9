// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <unistd.h>

namespace pelx::cli {

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace pelx::cli
