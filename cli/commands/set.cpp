// SPDX-License-Identifier: MIT
// set KEY=VALUE...: the values given, sent where they change, read back and compared.

#include "commands.h"
#include "fieldconversions.h"
#include "framemeaning.h"
#include "program.h"
#include "report.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pelx::cli {

namespace {

using Given = QList<std::pair<ParameterKey, double>>;

// The values of the arguments, or the exit status of the first that is not KEY=VALUE with a
// plain number (or forward/reverse for the direction). The ranges are the board's to check.
std::variant<Given, int> givenValues(Program &program)
{
    Given given;
    for (const QString &argument : program.invocation().arguments) {
        const qsizetype eq = argument.indexOf(u'=');
        const QString name = argument.left(eq).trimmed();
        const QString valueText = argument.mid(eq + 1).trimmed();
        const std::optional<ParameterKey> key = eq > 0 ? KeyFromName(name) : std::nullopt;
        if (!key)
            return program.fail(
                kExitUsage, eq > 0 ? QStringLiteral("unknown key '%1' (see pelx set --help)").arg(name)
                                   : QStringLiteral("'%1' is not KEY=VALUE").arg(argument));
        if (*key == ParameterKey::DeviceId) // refused whatever its value
            return program.fail(*CheckSettings({{*key, 0.0}}));
        if (std::any_of(given.begin(), given.end(), [&](const auto &g) { return g.first == *key; }))
            return program.fail(kExitUsage,
                                QStringLiteral("%1 is given more than once: nothing sent").arg(name));
        double value = 0;
        if (*key == ParameterKey::Direction) {
            if (valueText != QLatin1String("forward") && valueText != QLatin1String("reverse"))
                return program.fail(
                    kExitUsage,
                    QStringLiteral("direction takes forward or reverse, not '%1'").arg(valueText));
            value = valueText == QLatin1String("forward") ? 1 : 0;
        } else if (const auto number = PlainNumber(valueText)) {
            if (*key != ParameterKey::StepAngle && *number != std::floor(*number))
                return program.fail(kExitUsage, QStringLiteral("%1: '%2' must be a whole number: "
                                                               "nothing sent")
                                                    .arg(name, valueText));
            value = *number;
        } else {
            return program.fail(kExitUsage, QStringLiteral("%1: '%2' is not a number: nothing sent")
                                                .arg(name, valueText));
        }
        given.append({*key, value});
    }
    return given;
}

// The step angle travels in hundredths of a degree, rounded as the window rounds it: says so
// when the value given is not what is sent.
void noteRoundedStepAngle(Program &program, const Given &given)
{
    ParameterValues values;
    for (const auto &[key, value] : given)
        SetValue(values, key, value);
    QJsonArray rounded;
    for (const auto &[key, value] : given) {
        if (key != ParameterKey::StepAngle)
            continue;
        const auto frame = SettingFrame(Setting::MotorSetup, values);
        Q_ASSERT(frame);
        for (const MeaningValue &v : DescribeFrame(*frame).values) {
            if (v.field != Field::StepAngle || v.value == value)
                continue;
            program.note(QStringLiteral("step_angle %1 is sent as %2 (hundredths of a degree)")
                             .arg(DecimalText(value), DecimalText(v.value)));
            rounded.append(QJsonObject{{QStringLiteral("key"), KeyName(key)},
                                       {QStringLiteral("given"), value},
                                       {QStringLiteral("sent"), v.value}});
        }
    }
    if (!rounded.isEmpty())
        program.json().insert(u"rounded", rounded);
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
    const Given &given = std::get<Given>(parsed);
    if (const auto problem = CheckSettings(given))
        return program.fail(*problem);
    noteRoundedStepAngle(program, given);
    if (const int s = program.openPort())
        return s;
    return ReportChange(program, program.board().set(given, program.invocation().save));
}

} // namespace pelx::cli
