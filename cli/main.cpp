// SPDX-License-Identifier: MIT
// pelx: the PELX-RS485 board from the command line. Each command sends its frame through the
// console's own protocol code, waits for the board's answer and reports what came back.

#include "interrupts.h"
#include "program.h"
#include "terminal.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelx"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELX_VERSION));
    // A Windows console takes UTF-16 and files and pipes UTF-8: the devices know which.
    const auto outDevice = pelx::cli::OpenStandardStream(stdout);
    const auto errDevice = pelx::cli::OpenStandardStream(stderr);
    QTextStream out(outDevice.get());
    QTextStream err(errDevice.get());
    pelx::cli::CatchInterrupts();
    pelx::cli::Program program(out, err);
    return program.run(QCoreApplication::arguments().mid(1));
}
