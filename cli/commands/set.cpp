// SPDX-License-Identifier: MIT
// set KEY=VALUE...: the values given, sent where they change, read back and compared.

#include "argumentchecks.h"
#include "commands.h"
#include "program.h"
#include "report.h"

#include <QJsonArray>

namespace pelx::cli {

namespace {

// The values of the arguments, or the exit status of the first that is not KEY=VALUE or whose
// value set does not take (CheckSetting). The ranges are checked once all are read.
std::variant<GivenSettings, int> givenValues(Program &program)
{
    GivenSettings given;
    for (const QString &argument : program.invocation().arguments) {
        const qsizetype eq = argument.indexOf(u'=');
        if (eq <= 0)
            return program.fail(kExitUsage, QStringLiteral("'%1' is not KEY=VALUE").arg(argument));
        const auto checked =
            CheckSetting(argument.left(eq).trimmed(), argument.mid(eq + 1).trimmed(), given);
        if (const Problem *problem = std::get_if<Problem>(&checked))
            return program.fail(*problem);
        given.append(std::get<std::pair<ParameterKey, double>>(checked));
    }
    return given;
}

// The step angle travels in hundredths of a degree, rounded as the window rounds it: says so
// when the value given is not what is sent.
void noteRoundedStepAngle(Program &program, const GivenSettings &given)
{
    const std::optional<RoundedValue> rounded = RoundedStepAngle(given);
    if (!rounded)
        return;
    program.note(RoundedText(*rounded));
    program.json().insert(u"rounded",
                          QJsonArray{QJsonObject{{QStringLiteral("key"), KeyName(rounded->key)},
                                                 {QStringLiteral("given"), rounded->given},
                                                 {QStringLiteral("sent"), rounded->sent}}});
}

} // namespace

int RunSet(Program &program)
{
    if (program.invocation().arguments.isEmpty())
        return program.fail(kExitUsage,
                            QStringLiteral("set takes KEY=VALUE... (see pelx set --help)"));
    // Every value is checked before anything is sent: the same ranges as the window's buttons.
    const auto parsed = givenValues(program);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const GivenSettings &given = std::get<GivenSettings>(parsed);
    if (const auto problem = CheckSettings(given))
        return program.fail(*problem);
    noteRoundedStepAngle(program, given);
    if (const int s = program.openPort())
        return s;
    return ReportChange(program, program.board().set(given, program.invocation().save));
}

} // namespace pelx::cli
