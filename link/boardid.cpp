// SPDX-License-Identifier: MIT
// The identity operations: ReadId, which every board answers whatever its ID, and SetId, which
// every board on the line takes, so that both need exactly one board to answer.

#include "board.h"

#include "argumentchecks.h"
#include "commandhandlers.h"
#include "refusaltext.h"

namespace pelx {

namespace {

// Asks the board for its ID and gives it a new one, treating a doubtful answer as a failure. One
// query turns whatever came back into an ID or a Problem; the probe repeats that query until two
// successive good answers agree or the retries run out. Setting an ID runs the probe first and
// goes on to the change only if it succeeded, or if force is given and the failure was silence or
// a wrong answer.
QString slowText(std::chrono::milliseconds timeout)
{
    return QStringLiteral("the answer to ReadId came only after the wait of %1 ms: the board is "
                          "slow; raise --timeout")
        .arg(timeout.count());
}

} // namespace

IdResult Board::probeIdOnce()
{
    using Kind = Problem::Kind;
    // The 0 only fills the ID of a failed result, so callers must look at the problem before the
    // ID.
    const auto failed = [](Kind kind, const QString &message) {
        return IdResult{Problem{kind, message, {}, {}}, 0};
    };
    // Every board answers ReadId, so listen for the whole time: a second board may answer
    // after the first, or on top of it.
    const Request request{QStringLiteral("ReadId (any board)"), std::nullopt};
    const Answer a = ask(request, &SendReadId, Listen::WholeTimeout);
    if (a.interrupted)
        return {interruptedProblem({}), 0};
    if (!a.sent.sent())
        return failed(RefusedForRange(*a.sent.refusal) ? Kind::Refused : Kind::PortFailed,
                      DescribeRefusal(*a.sent.refusal));
    // Tested before the empty answer: a lost port would otherwise pass for silence, which probeId
    // retries and setId lets force override.
    if (!a.portLost.isEmpty())
        return failed(Kind::PortFailed,
                      QStringLiteral("the port was lost (%1): check the adapter").arg(a.portLost));
    // The kind is the same as for plain silence, so probeId still retries; only the advice
    // differs.
    if (a.chunks.isEmpty() && m_lateAnswer)
        return failed(Kind::NoAnswer, slowText(m_timeout));
    if (a.chunks.isEmpty())
        return failed(Kind::NoAnswer, QStringLiteral("no board answered ReadId within %1 ms: "
                                                     "check the wiring and the power")
                                          .arg(m_timeout.count()));
    if (a.chunks.size() > 1)
        return failed(Kind::WrongAnswer,
                      QStringLiteral("%1 answers came to ReadId (%2): more than one board on the "
                                     "line")
                          .arg(a.chunks.size())
                          .arg(SpacedHex(a.bytes())));
    // Two boards that answer one after the other can still arrive as one chunk.
    const bool secondReply =
        a.answered && a.bytes().indexOf("\xFF\xEF", a.verdict.skipped + 2) >= 0;
    // The search for a second reply begins two bytes past the skipped ones: with nothing skipped,
    // a pair at offset 0 is passed over and one at offset 2 or later counts as another reply.
    // Parameters are turned down as well, because MeaningOf fills reportedId from a parameter
    // block too.
    if (!a.answered || a.verdict.skipped > 0 || secondReply || a.meaning.parameters)
        return failed(Kind::WrongAnswer,
                      QStringLiteral("the answer to ReadId is not one clean ID reply (%1: %2): "
                                     "more than one board may have answered")
                          .arg(SpacedHex(a.bytes()), DescribeVerdict(a.verdict)));
    return {std::nullopt, *a.meaning.reportedId};
}

IdResult Board::probeId()
{
    // A garbled ID byte still makes a clean reply, so one answer is kept only once a second one
    // names the same ID.
    firstTry();
    std::optional<int> first;
    // Only failures and disagreements use up retries; the first good answer is free. With one
    // retry, the answers 5, 7, 7 give 7, while 5, 7, 5 end in the disagreement below.
    for (int retriesLeft = m_retries;;) {
        IdResult probe = probeIdOnce();
        if (!probe.problem && (!first || *first == probe.id)) {
            if (first)
                return probe;
            first = probe.id;
            continue;
        }
        const bool again = !probe.problem || probe.problem->kind == Problem::Kind::NoAnswer ||
                           probe.problem->kind == Problem::Kind::WrongAnswer;
        // This must come before the general exit below, which would hand back the disagreeing
        // answer with no problem set, as if it were confirmed.
        if (!probe.problem && retriesLeft <= 0)
            return {Problem{Problem::Kind::WrongAnswer,
                            QStringLiteral("the answers to ReadId disagree (ID %1, then ID %2): "
                                           "the line garbles answers; raise --retries or check "
                                           "the wiring")
                                .arg(*first)
                                .arg(probe.id),
                            {},
                            {}},
                    0};
        if (!again || retriesLeft-- <= 0) {
            if (probe.problem && probe.problem->kind == Problem::Kind::NoAnswer && !m_lateAnswer &&
                answersLate())
                probe.problem->message = slowText(m_timeout);
            return probe;
        }
        ++m_retriesTaken;
        trace(QStringLiteral("retry: ReadId: %1")
                  .arg(probe.problem ? probe.problem->message
                                     : QStringLiteral("the answers disagree")));
        if (!probe.problem)
            first = probe.id;
    }
}

IdResult Board::readId()
{
    return probeId();
}

SetIdResult Board::setId(int newId, bool force)
{
    SetIdResult result;
    // Checked before the probe, so an ID that cannot be used puts nothing on the line.
    if (auto refused = CheckNewId(QString::number(newId));
        auto *why = std::get_if<Problem>(&refused)) {
        result.problem = std::move(*why);
        return result;
    }
    const IdResult probe = probeId();
    if (!probe.problem)
        result.oldId = probe.id;
    // Force overrides only these two kinds; an interrupt, a lost port or a refused frame still
    // ends the operation here.
    const bool checkFailed = probe.problem && (probe.problem->kind == Problem::Kind::NoAnswer ||
                                               probe.problem->kind == Problem::Kind::WrongAnswer);
    if (probe.problem && (!force || !checkFailed)) {
        result.problem = probe.problem;
        result.problem->message = QStringLiteral("set-id refused, nothing sent: %1 (SetId would "
                                                 "reach every board; --force sends it anyway)")
                                      .arg(probe.problem->message);
        return result;
    }
    if (probe.problem)
        notice(QStringLiteral("sending SetId although %1").arg(probe.problem->message));
    ChangeResult change;
    result.problem = changeId(newId, &change);
    // Copied even when changeId reports a problem, so the caller learns of both.
    result.sent = change.sent;
    return result;
}

} // namespace pelx
