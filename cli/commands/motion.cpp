// SPDX-License-Identifier: MIT
// run, stop, forward, reverse: the motion commands, whose answers are shown, not interpreted.

#include "commands.h"
#include "program.h"
#include "report.h"

namespace pelx::cli {

namespace {

int motion(Program &program, Motion motion, const QString &what)
{
    if (const int s = program.openPort())
        return s;
    return ReportReply(program, what, program.board().move(motion));
}

} // namespace

int RunRun(Program &program)
{
    return motion(program, Motion::Run, QStringLiteral("Run"));
}

int RunStop(Program &program)
{
    return motion(program, Motion::Stop, QStringLiteral("Stop"));
}

int RunForward(Program &program)
{
    return motion(program, Motion::Forward, QStringLiteral("Forward"));
}

int RunReverse(Program &program)
{
    return motion(program, Motion::Reverse, QStringLiteral("Reverse"));
}

} // namespace pelx::cli
