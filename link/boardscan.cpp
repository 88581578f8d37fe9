// SPDX-License-Identifier: MIT
// The scan: each ID asked for its parameter block in turn, and what each answer shows.

#include "board.h"

#include <QElapsedTimer>

namespace pelx {

std::optional<Problem> ScanVerdict(const ScanResult &r)
{
    const auto failed = [](const QString &message) {
        return Problem{Problem::Kind::WrongAnswer, message, {}, {}};
    };
    if (!r.clashes.isEmpty())
        return failed(QStringLiteral("possible ID clash at ID %1").arg(r.clashes.first()));
    if (!r.disagree.isEmpty())
        return failed(QStringLiteral("the copies of the parameter block from ID %1 do not agree: "
                                     "not counted as a board")
                          .arg(r.disagree.first()));
    if (!r.incomplete.isEmpty())
        return failed(QStringLiteral("incomplete answer at ID %1; raise --timeout")
                          .arg(r.incomplete.first()));
    if (!r.slow.isEmpty())
        return failed(QStringLiteral("slow answer at ID %1; raise --timeout").arg(r.slow.first()));
    if (r.boards.isEmpty())
        return Problem{Problem::Kind::NoAnswer, QStringLiteral("no board answered"), {}, {}};
    return std::nullopt;
}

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
    // A silent ID is the rule in a scan and is asked once; an answer that came garbled is asked
    // again, so that line noise is not taken for two boards sharing an ID, and a block is taken
    // twice, as a read takes it.
    m_scanning = true;
    const BlockRead read = readBlock(id, false, true);
    m_scanning = false;
    m_link.setDeviceIdText(QString::number(m_id));
    const Answer &a = read.last;
    // A block naming an ID that sent nothing: that board answered, only after the wait.
    bool late = false;
    for (const int named : read.named) {
        if (m_silentIds.removeOne(named)) {
            step.slow << named;
            late = late || a.verdict.found == named;
        }
    }

    using Kind = ScanStep::Kind;
    if (read.values) {
        step.kind = Kind::Found;
        step.values = *read.values;
    } else if (a.interrupted || !a.sent.sent() || !a.portLost.isEmpty()) {
        step.kind = Kind::Stopped;
        step.problem = read.problem;
    } else if (read.disagreed) {
        step.kind = Kind::Disagree;
        step.message = QStringLiteral("ID %1: %2").arg(id).arg(read.problem->message);
    } else if (a.verdict.problem == ReplyVerdict::Problem::WrongId && !late) {
        // A block for another ID: a late answer to the ID before, or a board that does not
        // report the ID it answers to. Either way it does not show a board at `id`.
        step.kind = Kind::OtherId;
        step.message = QStringLiteral("ID %1: the answer names ID %2 (garbled, or another board "
                                      "answered); not counted")
                           .arg(id)
                           .arg(a.verdict.found);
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
    if (step.kind == Kind::Silent) {
        constexpr qsizetype kRemembered = 8; // IDs: a late block comes within a few
        m_silentIds << id;
        if (m_silentIds.size() > kRemembered)
            m_silentIds.removeFirst();
    }
    return step;
}

void Board::tally(ScanResult &result, const ScanStep &step,
                  const std::function<void(const ScanStep &)> &after) const
{
    for (const int id : step.slow) {
        ScanStep slow;
        slow.id = id;
        slow.kind = ScanStep::Kind::Slow;
        slow.message = QStringLiteral("ID %1 answered only after the wait of %2 ms: the board is "
                                      "slow; raise --timeout")
                           .arg(id)
                           .arg(m_timeout.count());
        result.slow.append(id);
        if (after)
            after(slow);
    }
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
    case ScanStep::Kind::Disagree:
        result.disagree.append(step.id);
        break;
    case ScanStep::Kind::Stopped:
        result.problem = step.problem;
        break;
    case ScanStep::Kind::Silent:
    case ScanStep::Kind::OtherId:
    case ScanStep::Kind::Slow:
        break;
    }
    if (after)
        after(step);
}

ScanResult Board::scan(const QList<int> &ids, const std::function<void(qsizetype)> &before,
                       const std::function<void(const ScanStep &)> &after)
{
    ScanResult result;
    QElapsedTimer clock;
    clock.start();
    beginScan();
    for (qsizetype k = 0; k < ids.size(); ++k) {
        if (IsIdentityCode(ids[k]))
            continue;
        if (before)
            before(k);
        tally(result, scanId(ids[k]), after);
        if (result.problem)
            break;
    }
    result.elapsed = std::chrono::milliseconds(clock.elapsed());
    if (!result.problem)
        result.problem = ScanVerdict(result);
    return result;
}

} // namespace pelx
