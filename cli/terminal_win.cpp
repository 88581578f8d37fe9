// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <io.h>

namespace pelx::cli {

bool StandardErrorIsTerminal()
{
    return ::_isatty(2) != 0; // the C runtime's standard error
}

} // namespace pelx::cli
