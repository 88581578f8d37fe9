// SPDX-License-Identifier: MIT
// restore FILE: every value of a parameter file sent, read back and compared.

#include "commands.h"
#include "program.h"
#include "report.h"
#include "restorefile.h"

namespace pelx::cli {

int RunRestore(Program &program)
{
    const Invocation &inv = program.invocation();
    const QString path = inv.arguments.first();
    if (path.isEmpty())
        return program.fail(kExitUsage, QStringLiteral("restore takes a file name, or - for "
                                                       "standard input: nothing sent"));
    const auto values = ReadRestoreFile(path, QStringLiteral("nothing sent"), Dash::StandardInput);
    if (const QString *why = std::get_if<QString>(&values))
        return program.fail(kExitUsage, *why);
    program.json().insert(u"file", path);

    if (const int s = program.openPort())
        return s;
    const ParameterValues &wanted = std::get<ParameterValues>(values);
    const int newId = static_cast<int>(wanted.deviceId);
    // SetId reaches every board on the line; check before anything is sent.
    if (inv.withId && IsIdentityCode(newId))
        return program.fail(kExitUsage, QStringLiteral("%1: ").arg(path) + IdentityCodeText(newId));
    return ReportChange(program, program.board().restore(wanted, inv.withId, inv.save));
}

} // namespace pelx::cli
