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
    // The file's own rules refuse the IDs 189 and 190, which SetId (--with-id) would send to
    // every board on the line.
    const auto values = ReadRestoreFile(path, QStringLiteral("nothing sent"), Dash::StandardInput);
    if (const QString *why = std::get_if<QString>(&values))
        return program.fail(kExitUsage, *why);
    program.json().insert(u"file", path);

    if (const int s = program.openPort())
        return s;
    return ReportChange(
        program, program.board().restore(std::get<ParameterValues>(values), inv.withId, inv.save));
}

} // namespace pelx::cli
