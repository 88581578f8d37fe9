// SPDX-License-Identifier: MIT
// restore FILE: every value of a parameter file sent, read back and compared.

#include "atomicfile.h"
#include "commands.h"
#include "parameterfile.h"
#include "parameterfilecheck.h"
#include "program.h"
#include "regularfile.h"
#include "report.h"

#include <QFile>

namespace pelx::cli {

namespace {

// The values of the parameter file at `path` (- for stdin), or the exit status it was refused
// with.
std::variant<ParameterValues, int> readFile(Program &program, const QString &path)
{
    QFile file(path);
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return program.fail(kExitUsage, QStringLiteral("cannot read standard input: %1")
                                                .arg(file.errorString()));
    } else if (const auto refused = OpenRegularFile(file, path)) {
        // A FIFO would hold the run until something writes to it; a device never ends.
        const QString notRegular = NotRegularText(refused->kind, path);
        return program.fail(kExitUsage,
                            QStringLiteral("cannot read %1: %2")
                                .arg(path, notRegular.isEmpty() ? refused->reason : notRegular));
    }
    // One byte more than a file may hold, so that a larger file is refused as such.
    QByteArray text = file.read(kMaxParameterFileBytes + 1);
    if (const auto problem = CheckParameterFileText(text))
        return program.fail(kExitUsage, QStringLiteral("%1: %2").arg(path, *problem));
    const auto parsed = ParseParameterFile(text);
    if (const auto *error = std::get_if<ParameterFileError>(&parsed))
        return program.fail(kExitUsage, QStringLiteral("%1: %2").arg(path, Describe(*error)));
    return std::get<ParameterFile>(parsed).values;
}

} // namespace

int RunRestore(Program &program)
{
    const Invocation &inv = program.invocation();
    const QString path = inv.arguments.first();
    if (path.isEmpty())
        return program.fail(kExitUsage, QStringLiteral("restore takes a file name, or - for "
                                                       "standard input: nothing sent"));
    const auto values = readFile(program, path);
    if (const int *status = std::get_if<int>(&values))
        return *status;
    const ParameterValues &wanted = std::get<ParameterValues>(values);
    program.json().insert(u"file", path);

    if (const int s = program.openPort())
        return s;
    const int newId = static_cast<int>(wanted.deviceId);
    // SetId reaches every board on the line; check before anything is sent.
    if (inv.withId && IsIdentityCode(newId))
        return program.fail(kExitUsage, QStringLiteral("%1: ").arg(path) + IdentityCodeText(newId));
    return ReportChange(program, program.board().restore(wanted, inv.withId, inv.save));
}

} // namespace pelx::cli
