// SPDX-License-Identifier: MIT
// read-id: the ID of the one board on the line.

#include "commands.h"
#include "program.h"

namespace pelx::cli {

int RunReadId(Program &program)
{
    if (const int s = program.openPort())
        return s;
    const IdResult r = program.board().readId();
    if (const int s = program.check(r.problem))
        return s;
    program.json().insert(u"board_id", r.id);
    program.data(QString::number(r.id));
    return kExitDone;
}

} // namespace pelx::cli
