// SPDX-License-Identifier: MIT
#include "board.h"

#include "commandcodes.h"
#include "commandhandlers.h"
#include "fieldconversions.h"
#include "parameterfile.h"
#include "refusaltext.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>

namespace pelx {

namespace {

QString hex(const Frame &frame)
{
    return SpacedHex(QByteArray(reinterpret_cast<const char *>(frame.data()),
                                static_cast<qsizetype>(frame.size())));
}

// Whether another try can help: the frame went out, the port still works, and the answer did
// not come or was not accepted.
bool retryable(const Answer &a)
{
    // `answered` is false for silence and also for a wrong or incomplete answer, so all of these
    // can lead to another try.
    return !a.interrupted && a.sent.sent() && a.portLost.isEmpty() && !a.answered;
}

// The IDs that the whole parameter blocks in `bytes` name, in order.
QList<int> blockIds(const QByteArray &bytes)
{
    QList<int> ids;
    // The search goes on two bytes after each start mark, not after a whole block, so a mark that
    // garbling made by chance does not hide a real block that begins inside its span.
    for (qsizetype at = bytes.indexOf("\xFF\xEF"); at >= 0;
         at = bytes.indexOf("\xFF\xEF", at + 2)) {
        // Near the end of `bytes` this gives fewer bytes than a block; such a piece yields no
        // parameters and is passed over.
        const QByteArray block = bytes.mid(at, code::kParameterBlockSize);
        const ReplyMeaning meaning =
            MeaningOf(DecodeReply({reinterpret_cast<const std::uint8_t *>(block.constData()),
                                   static_cast<std::size_t>(block.size())}));
        if (meaning.parameters)
            ids << static_cast<int>(meaning.parameters->deviceId);
    }
    return ids;
}

} // namespace

// Stamps the text with the current time in UTC, so two calls with equal values can give different
// texts.
QByteArray BackupText(const ParameterValues &values, const QString &device, int id)
{
    return SerializeParameterFile(ParameterFile{
        values, {QStringLiteral("pelx"), device, id, QDateTime::currentDateTimeUtc()}});
}

// Each byte takes two digits, unlike HexText: the bytes 15 and 160 read "0F A0". No bytes give an
// empty string.
QString SpacedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Turns the link's signals into trace lines. The connections hang on the link and their lambdas
// use this Board, so the Board has to exist for as long as the link can emit.
Board::Board(RequestLink &link) : m_link(link)
{
    // m_what is set by ask() before it hands the request to the link, so the line names the
    // request that the frame belongs to.
    QObject::connect(&m_link, &RequestLink::frameSent, &m_link, [this](const Frame &f) {
        trace(QStringLiteral("tx %1  %2").arg(hex(f), m_what));
    });
    QObject::connect(&m_link, &RequestLink::chunkReceived, &m_link,
                     [this](const QByteArray &chunk, const ReplyMeaning &meaning) {
                         trace(QStringLiteral("rx %1  (%2 bytes) %3")
                                   .arg(SpacedHex(chunk))
                                   .arg(chunk.size())
                                   .arg(DescribeMeaning(meaning)));
                     });
    QObject::connect(&m_link, &RequestLink::staleDiscarded, &m_link,
                     [this](const QByteArray &bytes) {
                         trace(QStringLiteral("late %1  (%2 bytes waiting before the frame, from "
                                              "an earlier answer: discarded)")
                                   .arg(SpacedHex(bytes))
                                   .arg(bytes.size()));
                     });
    // Gives the link the ID that m_id starts with, so the two agree before setAddress is first
    // called.
    m_link.setDeviceIdText(QString::number(m_id));
}

// m_id serves the texts and the check of parameter blocks, while the link holds its own copy as
// text; both must change together. The caller has to check the ID first, since the assertion is
// gone in release builds.
void Board::setAddress(int id)
{
    Q_ASSERT(id >= 0 && id <= 255 && !IsIdentityCode(id));
    m_id = id;
    m_link.setDeviceIdText(QString::number(id));
}

// A callback may be left unset; trace, notice and changed then do nothing.
void Board::trace(const QString &text) const
{
    if (m_callbacks.trace)
        m_callbacks.trace(text);
}

void Board::notice(const QString &text) const
{
    if (m_callbacks.notice)
        m_callbacks.notice(text);
}

void Board::changed(ChangeStep step, int value) const
{
    if (m_callbacks.changed)
        m_callbacks.changed(step, value);
}

// Once a check has given a reason, the reason is kept and the check is not called again, so every
// later request on this Board is seen as interrupted too. The text ends up in the message after
// "interrupted by".
bool Board::interrupted()
{
    if (m_interruption.isEmpty() && m_interruptCheck)
        m_interruption = m_interruptCheck();
    return !m_interruption.isEmpty();
}

// Takes ownership of `reply` and blocks in a local event loop until it is finished, so timers and
// port events keep running meanwhile. The result is copied out before the reply is deleted.
Answer Board::await(RequestReply *reply)
{
    const std::unique_ptr<RequestReply> owned(reply);
    // A reply that is already finished has emitted its signal before anyone listened; entering the
    // loop for it would wait for a quit that never comes.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &RequestReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(kInterruptPollMs);
        // The timer does not leave the loop itself: cancelling is to finish the reply, and its
        // finished signal then quits the loop, so the result is complete when it is read.
        QObject::connect(&poll, &QTimer::timeout, &loop, [this] {
            if (interrupted())
                m_link.cancel();
        });
        poll.start();
        loop.exec();
    }
    return reply->result();
}

// "Run to ID 5", or just "Run" for a request without an ID.
QString Board::Request::label() const
{
    return id ? QStringLiteral("%1 to ID %2").arg(name).arg(*id) : name;
}

// Fits after "no answer" or "the answer": "from ID 5 to Run", or "to Run" without an ID.
QString Board::Request::from() const
{
    return id ? QStringLiteral("from ID %1 to %2").arg(*id).arg(name)
              : QStringLiteral("to %1").arg(name);
}

// Forgets what earlier tries have shown. It must run before the first try of each request;
// otherwise the silence of the request before, with bytes still waiting, would pass for a late
// answer to this one.
void Board::firstTry()
{
    m_lastSilent = false;
    m_lateAnswer = false;
}

// Makes a single try and never repeats it. It keeps m_lastSilent and m_lateAnswer up to date
// between the tries of one request, which judge() later needs to tell a slow board from a silent
// one.
Answer Board::ask(const Request &request, const Sender &send, Listen listen)
{
    m_what = request.label();
    if (interrupted()) {
        Answer a;
        // The refusal only marks the answer as not sent. judge() looks at `interrupted` first, so
        // this text does not reach the user as a port problem.
        a.sent = SendResult{Refusal::PortClosed(QStringLiteral("interrupted"))};
        a.interrupted = true;
        return a;
    }
    Answer a = await(m_link.request(send, m_timeout, listen));
    // Bytes waiting before this try, after a try that got nothing: the board answered that
    // one, only after the wait.
    if (m_lastSilent && !a.stale.isEmpty())
        m_lateAnswer = true;
    // Must come after the test above, which needs the value left by the previous try. A refused or
    // interrupted try does not count as silent, as the board had no full chance to answer.
    m_lastSilent = a.sent.sent() && a.chunks.isEmpty() && !a.interrupted;
    if (a.answered && a.verdict.skipped > 0)
        trace(QStringLiteral("skipped %1 bytes in front of the answer").arg(a.verdict.skipped));
    if (a.answered)
        trace(QStringLiteral("%1: %2").arg(m_what, DescribeVerdict(a.verdict)));
    return a;
}

// Also called by readBlock for copies that disagree, where the answer itself was accepted, so
// m_retriesTaken counts those extra reads as well.
void Board::countRetry(const Request &request, const Answer &a)
{
    ++m_retriesTaken;
    trace(QStringLiteral("retry: %1: %2")
              .arg(request.label(),
                   a.chunks.isEmpty() ? QStringLiteral("no answer") : DescribeVerdict(a.verdict)));
}

// m_retries counts the tries after the first: with 2, the frame goes out at most three times. Only
// the last answer is returned, so that is the one judge() words.
Answer Board::askRetrying(const Request &request, const Sender &send)
{
    firstTry();
    Answer a = ask(request, send);
    for (int tries = 0; tries < m_retries && retryable(a); ++tries) {
        countRetry(request, a);
        a = ask(request, send);
    }
    return a;
}

// Listens once more after a request that stayed silent, to learn whether the board is slow or
// absent. Nothing is sent to the board, so whatever arrives belongs to an earlier try.
bool Board::answersLate()
{
    QEventLoop loop;
    QTimer done;
    done.setSingleShot(true);
    QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // No request is under way here, so an interruption ends the loop directly instead of
    // cancelling at the link.
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (interrupted())
            loop.quit();
    });
    bool came = false;
    const QMetaObject::Connection chunks =
        QObject::connect(&m_link, &RequestLink::chunkReceived, &loop, [&came, &loop] {
            came = true;
            loop.quit();
        });
    // The wait is at least kLateAnswerWaitMs, even when the timeout that just ran out was much
    // shorter.
    done.start(std::max(m_timeout, std::chrono::milliseconds(kLateAnswerWaitMs)));
    poll.start(kInterruptPollMs);
    loop.exec();
    // Cut before the request below runs the link again, so that `came` tells only of chunks that
    // arrived during the wait.
    QObject::disconnect(chunks);
    // A request that sends nothing takes in what waits below the threshold, as every request
    // does first.
    const Answer a = await(m_link.request(
        [](Module1 &) { return SendResult{Refusal::PortClosed(QStringLiteral("listening"))}; },
        m_timeout));
    // `came` covers bytes that were handed over as a chunk, `stale` those too few to raise one.
    return came || !a.stale.isEmpty();
}

Problem Board::interruptedProblem(const QString &doing) const
{
    QString message = QStringLiteral("interrupted by %1").arg(m_interruption);
    if (!doing.isEmpty())
        message += u' ' + doing;
    return {Problem::Kind::Interrupted, message, {}, {}};
}

// Turns the last answer of a request into its problem, or into nothing when it was accepted. The
// order of the tests matters: each message presumes that the causes tested before it are ruled
// out. It can block for a while, as a silent request may lead to answersLate().
std::optional<Problem> Board::judge(const Request &request, const Answer &a)
{
    using Kind = Problem::Kind;
    const auto problem = [&a](Kind kind, const QString &message) {
        return Problem{kind, message, {}, a.bytes()};
    };
    // Comes before the test for an unsent frame, because an interruption ahead of sending carries
    // a refusal as well and would otherwise be reported as a port failure.
    if (a.interrupted)
        return interruptedProblem(
            a.sent.sent() ? QStringLiteral("while waiting for the answer %1").arg(request.from())
                          : QStringLiteral("before sending %1").arg(request.label()));
    // Only a value out of range is the caller's fault and thus Refused; every other reason for not
    // sending counts as a port failure.
    if (!a.sent.sent())
        return problem(RefusedForRange(*a.sent.refusal) ? Kind::Refused : Kind::PortFailed,
                       DescribeRefusal(*a.sent.refusal));
    if (!a.portLost.isEmpty())
        return problem(Kind::PortFailed,
                       QStringLiteral("the port was lost while waiting for the answer %1 (%2): "
                                      "check the adapter and its cable")
                           .arg(request.from(), a.portLost));
    if (a.answered)
        return std::nullopt;
    // Listens longer only when the tries have not already shown a late answer. With m_scanning set
    // this is left out, so a silent ID costs no more than its own wait.
    if (a.chunks.isEmpty() && !m_lateAnswer && !m_scanning)
        m_lateAnswer = answersLate();
    if (a.chunks.isEmpty() && m_lateAnswer)
        return problem(Kind::NoAnswer,
                       QStringLiteral("the answer %1 came only after the wait of %2 ms: the board "
                                      "is slow; raise --timeout")
                           .arg(request.from())
                           .arg(m_timeout.count()));
    // The hint to check the ID appears only when the request was addressed to one.
    if (a.chunks.isEmpty())
        return problem(Kind::NoAnswer,
                       QStringLiteral("no answer %1 within %2 ms: check %3the wiring and the power")
                           .arg(request.from())
                           .arg(m_timeout.count())
                           .arg(request.id ? QStringLiteral("the ID, ") : QString()));
    // Bytes did arrive from here on. An incomplete answer may only have been cut off by the wait,
    // hence the advice to raise the timeout, which a wrong answer does not get.
    if (a.verdict.kind == ReplyVerdict::Kind::Incomplete)
        return problem(Kind::WrongAnswer,
                       QStringLiteral("the answer %1 is %2; raise --timeout (now %3 ms): %4")
                           .arg(request.from(), DescribeVerdict(a.verdict))
                           .arg(m_timeout.count())
                           .arg(SpacedHex(a.bytes())));
    // A block naming another ID is garbled, or a board that does not report the ID it answers
    // to (a late answer of another board, two boards on one ID).
    const QString cause = a.verdict.problem == ReplyVerdict::Problem::WrongId
                              ? QStringLiteral(": garbled, or another board answered")
                              : QString();
    return problem(Kind::WrongAnswer, QStringLiteral("the answer %1 is wrong: %2%3: %4")
                                          .arg(request.from(), DescribeVerdict(a.verdict), cause,
                                               SpacedHex(a.bytes())));
}

// For requests whose answer is returned as raw bytes. Bytes in front of the answer are cut off:
// with 1 skipped and a length of 7, the bytes at positions 1 to 7 are returned.
ReplyResult Board::notInterpreted(const QString &name, const Sender &send, bool repeatable)
{
    const Request request{name, m_id};
    // askRetrying calls firstTry() itself; a single ask() does not, so it is done here.
    if (!repeatable)
        firstTry();
    const Answer a = repeatable ? askRetrying(request, send) : ask(request, send);
    if (auto problem = judge(request, a))
        return {std::move(problem), {}};
    return {std::nullopt, a.bytes().mid(a.verdict.skipped, a.verdict.length)};
}

ReplyResult Board::move(Motion motion)
{
    // A repeated Run moves the distance again, and a repeated Forward or Reverse starts again
    // what may have begun: those are sent once, whatever their answer.
    switch (motion) {
    case Motion::Run:
        return notInterpreted(
            QStringLiteral("Run"), [](Module1 &m) { return m.SendRun(code::kMotorChannel); },
            false);
    // Stopping a motor that has already stopped changes nothing, so Stop may be repeated, unlike
    // the other three.
    case Motion::Stop:
        return notInterpreted(
            QStringLiteral("Stop"), [](Module1 &m) { return m.SendStop(code::kMotorChannel); },
            true);
    case Motion::Forward:
        return notInterpreted(
            QStringLiteral("Forward"),
            [](Module1 &m) { return m.SendForward(code::kMotorChannel); }, false);
    case Motion::Reverse:
        return notInterpreted(
            QStringLiteral("Reverse"),
            [](Module1 &m) { return m.SendReverse(code::kMotorChannel); }, false);
    }
    Q_ASSERT(false);
    return {};
}

ReplyResult Board::queryDone()
{
    return notInterpreted(QStringLiteral("QueryDone"), &SendQueryDone, true);
}

ReplyResult Board::setOutput(Output output, bool on)
{
    static const char *const kNames[] = {"LED", "OC1", "OC2", "OC3"};
    const auto index = static_cast<int>(output);
    // Relies on the codes of OC1 to OC3 following one another as on, off pairs, and on Output
    // being numbered in the order of kNames. OC2 off has index 2 and gives kIoOc1On + 2 * 1 + 1,
    // that is kIoOc1On + 3.
    const std::uint8_t function =
        output == Output::Led
            ? (on ? code::kIoLedOn : code::kIoLedOff)
            : static_cast<std::uint8_t>(code::kIoOc1On + 2 * (index - 1) + (on ? 0 : 1));
    // Switching an output to the state it already has does no harm, so the request may be
    // repeated.
    return notInterpreted(
        QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[index]),
                                    on ? QStringLiteral("on") : QStringLiteral("off")),
        [function](Module1 &m) { return SendIoFunction(m, function); }, true);
}

InputsResult Board::readInputs()
{
    // Ties a read to the two inputs it reports, through pointers to members, so that one loop
    // serves both pairs: where each state is found in the reply and where it goes in the result.
    struct Pair
    {
        std::uint8_t function;
        const char *name;
        bool InputStates::*first;
        bool InputStates::*second;
        std::optional<bool> ReplyMeaning::*firstMeaning;
        std::optional<bool> ReplyMeaning::*secondMeaning;
    };
    static const Pair kPairs[] = {{code::kIoReadIn3In4, "IN3/IN4", &InputStates::in3,
                                   &InputStates::in4, &ReplyMeaning::in3, &ReplyMeaning::in4},
                                  {code::kIoReadI1I2, "I1/I2", &InputStates::i1, &InputStates::i2,
                                   &ReplyMeaning::i1, &ReplyMeaning::i2}};
    InputsResult result;
    // Stops at the first pair that fails. pairsRead tells how far it came: if the I1/I2 read
    // fails, it is 1 and only in3 and in4 have been read.
    for (const Pair &p : kPairs) {
        const Request request{QStringLiteral("the %1 read").arg(QString::fromLatin1(p.name)), m_id};
        const Answer a =
            askRetrying(request, [&p](Module1 &m) { return SendIoFunction(m, p.function); });
        // The assignment is intended: judge() gives an empty optional for an accepted answer,
        // which clears the problem and lets the loop go on.
        if ((result.problem = judge(request, a)))
            return result;
        // A status naming only the active input of the pair leaves the other one as the read
        // left it: not active.
        result.inputs.*p.first = (a.meaning.*p.firstMeaning).value_or(false);
        result.inputs.*p.second = (a.meaning.*p.secondMeaning).value_or(false);
        ++result.pairsRead;
    }
    return result;
}

Board::Sender Board::readParametersSender()
{
    // The threshold is asked of the link when the frame is sent, not when the sender is made, so
    // each try uses the value valid at that moment.
    return [this](Module1 &m) { return SendReadParameters(m, m_link.blockThreshold()); };
}

// Reads until a copy equals any earlier one, or takes the first accepted block when `once` is set.
// Failed answers and disagreeing copies draw on the same retries. With 2 retries, the copies A, B,
// B succeed: A is kept, B costs one retry and is kept, and the second B matches. The second read
// itself costs no retry, as it is always needed. The result holds either values or a problem.
Board::BlockRead Board::readBlock(int id, bool once, bool silentOnce)
{
    // A noisy line rarely garbles two copies alike: a block is kept once two copies agree.
    const Request request{QStringLiteral("ReadParameters"), id};
    const Sender send = readParametersSender();
    QList<QByteArray> copies;
    int retriesLeft = m_retries;
    firstTry();
    BlockRead read;
    for (;;) {
        read.last = ask(request, send);
        const Answer &a = read.last;
        // Looks at discarded and rejected bytes too, since a block from another board would not be
        // accepted as the answer. An ID seen several times is listed several times.
        for (const QByteArray &bytes : {a.stale, a.bytes()})
            for (const int named : blockIds(bytes))
                if (named != id)
                    read.named << named;
        if (!a.answered) {
            // With silentOnce, silence ends the reading at once as long as no copy has come. After
            // a first copy a board is known to be there, so silence is then retried as usual.
            const bool silent = silentOnce && copies.isEmpty() && a.chunks.isEmpty();
            // retriesLeft is lowered last, and only if the tests before it hold, so an answer that
            // no further try can help uses up nothing.
            if (!silent && retryable(a) && retriesLeft-- > 0) {
                countRetry(request, a);
                continue;
            }
            read.problem = judge(request, a);
            return read;
        }
        // Cuts out the block alone; stray bytes in front would otherwise make two equal copies
        // look different.
        const QByteArray block = a.bytes().mid(a.verdict.skipped, code::kParameterBlockSize);
        if (once || copies.contains(block)) {
            read.values = *a.meaning.parameters;
            return read;
        }
        if (!copies.isEmpty()) {
            // The first copy has nothing to disagree with and skips this. With no retries left, a
            // second copy that differs ends the reading; `disagreed` then tells readParameters
            // that the message already names two boards as a cause.
            if (retriesLeft-- <= 0) {
                read.disagreed = true;
                read.problem = Problem{
                    Problem::Kind::WrongAnswer,
                    QStringLiteral("the copies of the parameter block from ID %1 do not agree "
                                   "(%2 and %3): the line garbles answers, or two boards share "
                                   "ID %1; raise --retries or check the wiring")
                        .arg(id)
                        .arg(SpacedHex(copies.first()), SpacedHex(block)),
                    {},
                    block};
                return read;
            }
            countRetry(request, a);
            trace(QStringLiteral("the copies disagree; taking another"));
        }
        // Every differing copy is kept, so a later one can match any of them and not just the
        // latest: A, B, A succeeds as well.
        copies << block;
    }
}

BlockResult Board::readParameters()
{
    BlockRead read = readBlock(m_id, m_once, false);
    // Without values readBlock has set a problem, so it may be dereferenced below. The hint is
    // added only to an answer that is plainly wrong: an incomplete one points to the timeout, a
    // wrong ID has its cause in the message already, and disagreeing copies have a text of their
    // own.
    if (read.values)
        return {std::nullopt, *read.values};
    // Answers that stay garbled while a board answers can be two boards on one ID, whose
    // answers cross on the line.
    if (read.problem->kind == Problem::Kind::WrongAnswer && !read.disagreed &&
        read.last.verdict.kind == ReplyVerdict::Kind::Wrong &&
        read.last.verdict.problem != ReplyVerdict::Problem::WrongId)
        read.problem->message += QStringLiteral(" (possible ID clash: two boards with ID %1 answer "
                                                "on top of each other; pelx scan shows it)")
                                     .arg(m_id);
    return {read.problem, {}};
}

} // namespace pelx
