// SPDX-License-Identifier: MIT
// read: the parameter block as `key value` lines.

#include "commands.h"
#include "program.h"
#include "report.h"

namespace pelx::cli {

int RunRead(Program &program)
{
    if (const int s = program.openPort())
        return s;
    const BlockResult r = program.board().readParameters();
    if (const int s = program.check(r.problem))
        return s;
    PrintParameters(program, r.values);
    program.json().insert(u"parameters", ParametersJson(r.values));
    return kExitDone;
}

} // namespace pelx::cli
