// SPDX-License-Identifier: MIT
// set-id NEW: a new ID for the one board on the line.

#include "commands.h"
#include "program.h"

#include <QJsonArray>

namespace pelx::cli {

int RunSetId(Program &program)
{
    int newId = 0;
    if (const auto problem =
            WholeNumberProblem(program.invocation().arguments.first(), 0, 255, &newId))
        return program.fail(kExitUsage, QStringLiteral("set-id: %1: nothing sent").arg(*problem));
    if (IsIdentityCode(newId))
        return program.fail(kExitUsage, QStringLiteral("set-id: ") + IdentityCodeText(newId));
    if (const int s = program.openPort())
        return s;
    const SetIdResult r = program.board().setId(newId, program.invocation().force);
    if (r.oldId)
        program.json().insert(u"old_id", *r.oldId);
    if (r.sent)
        program.json().insert(u"sent", QJsonArray::fromStringList(*r.sent));
    program.json().insert(u"id", program.board().address());
    return program.check(r.problem);
}

} // namespace pelx::cli
