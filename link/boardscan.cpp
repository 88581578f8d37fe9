// SPDX-License-Identifier: MIT
// The scan: each ID asked for its parameter block in turn, and what each answer shows.

#include "board.h"

#include "commandcodes.h"

#include <QElapsedTimer>

namespace pelx {

ScanStep Board::scanId(int id)
{
    ScanStep step;
    step.id = id;
    if (IsIdentityCode(id)) {
        step.kind = ScanStep::Kind::Stopped;
        step.problem = Problem{Problem::Kind::Refused, IdentityCodeText(id), {}, {}};
        return step;
    }
    m_link.setDeviceIdText(QString::number(id));
    const QString what = QStringLiteral("ReadParameters to ID %1").arg(id);
    const Sender send = readParametersSender();
    // A silent ID is the rule in a scan and is asked once; an answer that came garbled is asked
    // again, so that line noise is not taken for two boards sharing an ID.
    Answer a = ask(what, send, Awaited::ParameterBlock);
    for (int tries = 0; tries < m_retries && !a.interrupted && a.sent.sent() &&
                        a.portLost.isEmpty() && !a.answered && !a.chunks.isEmpty();
         ++tries) {
        countRetry(what, a);
        a = ask(what, send, Awaited::ParameterBlock);
    }
    m_link.setDeviceIdText(QString::number(m_id));

    using Kind = ScanStep::Kind;
    if (a.interrupted || !a.sent.sent() || !a.portLost.isEmpty()) {
        step.kind = Kind::Stopped;
        step.problem = judge(what, a);
    } else if (a.answered) {
        step.kind = Kind::Found;
        step.values = *a.meaning.parameters;
    } else if (a.verdict.problem == ReplyVerdict::Problem::WrongId) {
        // A block for another ID: a late answer to the ID before, or a board that does not
        // report the ID it answers to. Either way it does not show a board at `id`.
        step.kind = Kind::OtherId;
        step.message =
            QStringLiteral("ID %1: the answer names ID %2; not counted").arg(id).arg(a.verdict.found);
    } else if (a.verdict.kind == ReplyVerdict::Kind::Incomplete) {
        step.kind = Kind::Incomplete;
        step.message = QStringLiteral("ID %1: the answer is %2: raise --timeout (now %3 ms)")
                           .arg(id)
                           .arg(DescribeVerdict(a.verdict))
                           .arg(m_timeout.count());
    } else if (!a.chunks.isEmpty()) {
        step.kind = Kind::Clash;
        step.message = QStringLiteral("ID %1: the answer is not a parameter block (%2: %3 bytes: "
                                      "%4): possible ID clash, two boards with this ID")
                           .arg(id)
                           .arg(DescribeVerdict(a.verdict))
                           .arg(a.bytes().size())
                           .arg(SpacedHex(a.bytes()));
    }
    return step;
}

ScanResult Board::scan(const QList<int> &ids, const std::function<void(qsizetype)> &before,
                       const std::function<void(const ScanStep &)> &after)
{
    ScanResult result;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype k = 0; k < ids.size(); ++k) {
        if (IsIdentityCode(ids[k]))
            continue;
        if (before)
            before(k);
        const ScanStep step = scanId(ids[k]);
        switch (step.kind) {
        case ScanStep::Kind::Found:
            result.boards.append({step.id, step.values});
            break;
        case ScanStep::Kind::Incomplete:
            result.incomplete.append(step.id);
            break;
        case ScanStep::Kind::Clash:
            result.clashes.append(step.id);
            break;
        case ScanStep::Kind::Stopped:
            result.problem = step.problem;
            break;
        case ScanStep::Kind::Silent:
        case ScanStep::Kind::OtherId:
            break;
        }
        if (after)
            after(step);
        if (result.problem)
            break;
    }
    result.elapsed = std::chrono::milliseconds(clock.elapsed());
    if (result.problem)
        return result;
    const auto failed = [](const QString &message) {
        return Problem{Problem::Kind::WrongAnswer, message, {}, {}};
    };
    if (!result.clashes.isEmpty())
        result.problem = failed(
            QStringLiteral("possible ID clash at ID %1").arg(result.clashes.first()));
    else if (!result.incomplete.isEmpty())
        result.problem = failed(QStringLiteral("incomplete answer at ID %1; raise --timeout")
                                    .arg(result.incomplete.first()));
    else if (result.boards.isEmpty())
        result.problem = Problem{Problem::Kind::NoAnswer, QStringLiteral("no board answered"), {}, {}};
    return result;
}

} // namespace pelx
