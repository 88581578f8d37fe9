// SPDX-License-Identifier: MIT
#include "report.h"

#include "parameterfile.h"
#include "program.h"

#include <QJsonArray>

namespace pelx::cli {

namespace {

// Puts what the board's operations returned into the run's JSON document and onto stdout. Both
// forms of the parameters follow the order of AllParameterKeys, and valueJson keeps each one a
// number except the direction, which becomes its word. Failures go through Program::check, whose
// status the Report functions return.
QJsonValue valueJson(const ParameterValues &values, ParameterKey key)
{
    if (key == ParameterKey::Direction)
        return ValueText(values, key);
    return Value(values, key);
}

} // namespace

QJsonObject ParametersJson(const ParameterValues &values)
{
    QJsonObject o;
    for (const ParameterKey key : AllParameterKeys())
        o.insert(KeyName(key), valueJson(values, key));
    return o;
}

void PrintParameters(Program &program, const ParameterValues &values)
{
    for (const ParameterKey key : AllParameterKeys())
        program.data(KeyName(key) + u' ' + ValueText(values, key));
}

int ReportReply(Program &program, const QString &what, const ReplyResult &result)
{
    // check() gives 0 without a problem, so a failed request leaves here with no "answer" in the
    // JSON.
    if (const int s = program.check(result.problem))
        return s;
    program.json().insert(u"answer", SpacedHex(result.reply));
    program.json().insert(u"interpreted", false);
    program.data(SpacedHex(result.reply));
    program.note(QStringLiteral("%1: answered (not interpreted)").arg(what));
    return kExitDone;
}

int ReportChange(Program &program, const ChangeResult &r)
{
    QJsonObject &json = program.json();
    if (r.before) {
        json.insert(u"sent", QJsonArray::fromStringList(r.sent));
        json.insert(u"not_sent", QJsonArray::fromStringList(r.notSent));
    }
    if (r.readBack) {
        json.insert(u"parameters", ParametersJson(*r.readBack));
        // Inserted even when empty: [] means the values read back agree, a missing key that
        // nothing was read back.
        QJsonArray mismatches;
        for (const ParameterKey key : r.mismatches)
            mismatches.append(QJsonObject{{QStringLiteral("key"), KeyName(key)},
                                          {QStringLiteral("sent"), valueJson(r.wanted, key)},
                                          {QStringLiteral("board"), valueJson(*r.readBack, key)}});
        json.insert(u"mismatches", mismatches);
    }
    if (r.saved)
        json.insert(u"saved", *r.saved);
    if (r.newId)
        json.insert(u"id", *r.newId);
    // Checked last, so a change that failed midway still has its sent and unsent settings in the
    // JSON.
    return program.check(r.problem);
}

} // namespace pelx::cli
