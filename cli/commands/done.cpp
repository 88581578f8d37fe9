// SPDX-License-Identifier: MIT
// done: whether the last run reached its target, as the board's answer in hex.

#include "commands.h"
#include "program.h"
#include "report.h"

namespace pelx::cli {

int RunDone(Program &program)
{
    if (const int s = program.openPort())
        return s;
    return ReportReply(program, QStringLiteral("QueryDone"), program.board().queryDone());
}

} // namespace pelx::cli
