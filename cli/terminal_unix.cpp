// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <QFile>

#include <unistd.h>

namespace pelx::cli {

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

std::unique_ptr<QIODevice> OpenStandardStream(std::FILE *stream)
{
    // A terminal takes UTF-8 as a file does.
    auto file = std::make_unique<QFile>();
    file->open(stream, QIODevice::WriteOnly);
    return file;
}

} // namespace pelx::cli
