// SPDX-License-Identifier: MIT
// scan: the boards that answer, by ID, each printed as it is found.

#include "argumentchecks.h"
#include "commands.h"
#include "parameterfile.h"
#include "program.h"
#include "report.h"

#include <QJsonArray>

#include <cmath>

namespace pelx::cli {

namespace {

// The one line `scan` prints for a board: the table's summary words, in the file's order.
QString summary(const ParameterValues &v)
{
    QStringList parts;
    // A row whose summary is empty has no place in the line and is skipped. For the others the
    // summary is a pattern, and arg() puts the value's text in its place marker.
    for (const ParameterRow &row : kParameterTable)
        if (!row.summary.empty())
            parts << QLatin1StringView(row.summary.data(), qsizetype(row.summary.size()))
                         .arg(ValueText(v, row.key));
    return parts.join(QStringLiteral(", "));
}

// An empty list becomes an empty array, not null, so a reader of the document can loop over each
// list without testing for it.
QJsonArray idsJson(const QList<int> &ids)
{
    QJsonArray array;
    for (const int id : ids)
        array.append(id);
    return array;
}

// What one ID showed, as lines on stdout and messages on stderr.
void report(Program &program, const ScanStep &step)
{
    // The progress text has no newline of its own. Without this, the board's line would be printed
    // on the end of it.
    program.clearProgress();
    switch (step.kind) {
    case ScanStep::Kind::Found:
        // The field width of 3 right-aligns the IDs: 7 is printed with two spaces before it and
        // lines up with 120.
        program.data(QStringLiteral("%1  %2").arg(step.id, 3).arg(summary(step.values)));
        break;
    case ScanStep::Kind::OtherId:
        program.message(step.message);
        break;
    case ScanStep::Kind::Incomplete:
        program.message(step.message);
        program.data(QStringLiteral("%1  incomplete answer").arg(step.id, 3));
        break;
    case ScanStep::Kind::Clash:
        program.message(step.message);
        program.data(QStringLiteral("%1  possible ID clash").arg(step.id, 3));
        break;
    case ScanStep::Kind::Disagree:
        program.message(step.message);
        program.data(QStringLiteral("%1  copies disagree").arg(step.id, 3));
        break;
    case ScanStep::Kind::Slow:
        program.message(step.message);
        program.data(QStringLiteral("%1  slow answer").arg(step.id, 3));
        break;
    case ScanStep::Kind::Silent:
    case ScanStep::Kind::Stopped: // told by the caller, which ends the scan with it
        break;
    }
}

} // namespace

int RunScan(Program &program)
{
    const Invocation &inv = program.invocation();
    // A copy, since an empty list, meaning no IDs were given, is filled here with every ID from 0
    // to kLastId.
    QList<int> asked = inv.ids;
    if (asked.isEmpty())
        for (int id = 0; id <= kLastId; ++id)
            asked << id;
    // Done before openPort(), so a refused ID ends the command with the line untouched.
    const auto checked = CheckScanIds(asked);
    if (const Problem *problem = std::get_if<Problem>(&checked))
        return program.fail(*problem);
    // A reference into checked, which lives until the function returns. The first() and last()
    // calls below need at least one ID in it.
    const QList<int> &ids = std::get<QList<int>>(checked);
    if (const int s = program.openPort())
        return s;

    const double timeoutMs = static_cast<double>(inv.timeout.count());
    program.note(QStringLiteral("scan: trying %1 IDs from %2 to %3%4, at most %5 s")
                     .arg(ids.size())
                     .arg(ids.first())
                     .arg(ids.last())
                     .arg(asked.size() > ids.size()
                              ? QStringLiteral(" (189 and 190 cannot be addressed)")
                              : QString())
                     .arg(static_cast<double>(ids.size()) * timeoutMs / 1000.0, 0, 'f', 1));
    QElapsedTimer clock;
    clock.start();
    // Shared by the two callbacks: after counts, before shows the count. Both capture locals by
    // reference, so they must not be kept beyond this function.
    qsizetype found = 0;
    const auto before = [&](qsizetype k) {
        if (!program.showsProgress())
            return;
        // With no ID done there is no average to take, and dividing by k would be a division by
        // zero, so the timeout stands in. Later the measured mean is used: 4 of 9 IDs in 2000 ms
        // is 500 ms each, 5 left make 2.5 s, shown as 3.
        const double perId = k == 0 ? timeoutMs
                                    : static_cast<double>(clock.elapsed()) / static_cast<double>(k);
        program.progress(QStringLiteral("scan: %1 of %2 IDs, %3 found, about %4 s left")
                             .arg(k)
                             .arg(ids.size())
                             .arg(found)
                             .arg(std::ceil(perId * static_cast<double>(ids.size() - k) / 1000.0)));
    };
    int stopped = kExitDone; // the status of what ended the scan early, told as it came
    const auto after = [&](const ScanStep &step) {
        found += step.kind == ScanStep::Kind::Found ? 1 : 0;
        // Comes before fail(), because report() clears the progress line that the message would
        // otherwise run into.
        report(program, step);
        if (step.problem)
            stopped = program.fail(*step.problem);
    };
    const ScanResult r = program.board().scan(ids, before, after);
    // A silent ID prints nothing and the progress text can be redrawn after the last report, so it
    // is cleared once more before the closing note.
    program.clearProgress();
    program.note(QStringLiteral("scan of IDs %1-%2: %3 boards, %4 possible clashes, %5 s")
                     .arg(ids.first())
                     .arg(ids.last())
                     .arg(r.boards.size())
                     .arg(r.clashes.size())
                     .arg(static_cast<double>(r.elapsed.count()) / 1000.0, 0, 'f', 1));
    QJsonArray boards;
    for (const ScannedBoard &b : r.boards)
        boards.append(QJsonObject{{QStringLiteral("id"), b.id},
                                  {QStringLiteral("parameters"), ParametersJson(b.values)}});
    program.json().insert(u"boards", boards);
    program.json().insert(u"clashes", idsJson(r.clashes));
    program.json().insert(u"incomplete", idsJson(r.incomplete));
    program.json().insert(u"disagree", idsJson(r.disagree));
    program.json().insert(u"slow", idsJson(r.slow));
    program.json().insert(u"elapsed_ms", static_cast<qint64>(r.elapsed.count()));
    // A step that failed has already had its message printed by after; passing r.problem to
    // check() as well would print another. Only when no step failed does r.problem decide the
    // status.
    return stopped != kExitDone ? stopped : program.check(r.problem);
}

} // namespace pelx::cli
