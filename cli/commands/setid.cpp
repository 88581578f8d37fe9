// SPDX-License-Identifier: MIT
// set-id NEW: a new ID for the one board on the line.

#include "argumentchecks.h"
#include "commands.h"
#include "program.h"

#include <QJsonArray>

namespace pelx::cli {

int RunSetId(Program &program)
{
    const auto newId = CheckNewId(program.invocation().arguments.first());
    if (const Problem *problem = std::get_if<Problem>(&newId))
        return program.fail(*problem);
    if (const int s = program.openPort())
        return s;
    const SetIdResult r = program.board().setId(std::get<int>(newId), program.invocation().force);
    if (r.oldId)
        program.json().insert(u"old_id", *r.oldId);
    if (r.sent)
        program.json().insert(u"sent", QJsonArray::fromStringList(*r.sent));
    program.json().insert(u"id", program.board().address());
    return program.check(r.problem);
}

} // namespace pelx::cli
