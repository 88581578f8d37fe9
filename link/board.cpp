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
    return !a.interrupted && a.sent.sent() && a.portLost.isEmpty() && !a.answered;
}

// The two values in byte 2 that make a frame an identity frame instead of an addressed one.
constexpr int kIdentityCodes[] = {code::SetId, code::ReadId};

} // namespace

bool IsIdentityCode(int id)
{
    return std::find(std::begin(kIdentityCodes), std::end(kIdentityCodes), id) !=
           std::end(kIdentityCodes);
}

QString IdentityCodeText(int id)
{
    return QStringLiteral("ID %1 (%2) cannot be used: in byte 2 it is the code of %3, which "
                          "every board on the line obeys")
        .arg(id)
        .arg(HexText(static_cast<std::uint8_t>(id)))
        .arg(id == code::SetId ? QStringLiteral("SetId") : QStringLiteral("ReadId"));
}

QByteArray BackupText(const ParameterValues &values, const QString &device, int id)
{
    return SerializeParameterFile(
        ParameterFile{values, {QStringLiteral("pelx"), device, id, QDateTime::currentDateTimeUtc()}});
}

QString SpacedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

Board::Board(RequestLink &link) : m_link(link)
{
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
    m_link.setDeviceIdText(QString::number(m_id));
}

void Board::setAddress(int id)
{
    Q_ASSERT(id >= 0 && id <= 255 && !IsIdentityCode(id));
    m_id = id;
    m_link.setDeviceIdText(QString::number(id));
}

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

bool Board::interrupted()
{
    if (m_interruption.isEmpty() && m_interruptCheck)
        m_interruption = m_interruptCheck();
    return !m_interruption.isEmpty();
}

Answer Board::await(RequestReply *reply)
{
    const std::unique_ptr<RequestReply> owned(reply);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &RequestReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(kInterruptPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [this] {
            if (interrupted())
                m_link.cancel();
        });
        poll.start();
        loop.exec();
    }
    return reply->result();
}

Answer Board::ask(const QString &what, const Sender &send, Awaited awaited, Listen listen)
{
    m_what = what;
    if (interrupted()) {
        Answer a;
        a.sent = SendResult{Refusal::PortClosed(QStringLiteral("interrupted"))};
        a.interrupted = true;
        return a;
    }
    Answer a = await(m_link.request(send, awaited, m_timeout, listen));
    if (a.answered && a.verdict.skipped > 0)
        trace(QStringLiteral("skipped %1 bytes in front of the answer").arg(a.verdict.skipped));
    if (a.answered)
        trace(QStringLiteral("%1: %2").arg(what, DescribeVerdict(a.verdict)));
    return a;
}

void Board::countRetry(const QString &what, const Answer &a)
{
    ++m_retriesTaken;
    trace(QStringLiteral("retry: %1: %2")
              .arg(what, a.chunks.isEmpty() ? QStringLiteral("no answer")
                                            : DescribeVerdict(a.verdict)));
}

Answer Board::askRetrying(const QString &what, const Sender &send, Awaited awaited)
{
    Answer a = ask(what, send, awaited);
    for (int tries = 0; tries < m_retries && retryable(a); ++tries) {
        countRetry(what, a);
        a = ask(what, send, awaited);
    }
    return a;
}

Problem Board::interruptedProblem(const QString &doing) const
{
    QString message = QStringLiteral("interrupted by %1").arg(m_interruption);
    if (!doing.isEmpty())
        message += u' ' + doing;
    return {Problem::Kind::Interrupted, message, {}, {}};
}

std::optional<Problem> Board::judge(const QString &what, const Answer &a) const
{
    using Kind = Problem::Kind;
    if (a.interrupted)
        return interruptedProblem(QStringLiteral("%1 %2").arg(
            a.sent.sent() ? QStringLiteral("while waiting for the answer to")
                          : QStringLiteral("before sending"),
            what));
    if (!a.sent.sent())
        return Problem{RefusedForRange(*a.sent.refusal) ? Kind::Refused : Kind::PortFailed,
                       DescribeRefusal(*a.sent.refusal),
                       {},
                       {}};
    if (!a.portLost.isEmpty())
        return Problem{Kind::PortFailed,
                       QStringLiteral("the port was lost while waiting for the answer to %1 (%2): "
                                      "check the adapter and its cable")
                           .arg(what, a.portLost),
                       {},
                       {}};
    if (a.answered)
        return std::nullopt;
    if (a.chunks.isEmpty())
        return Problem{
            Kind::NoAnswer,
            QStringLiteral("no answer to %1 within %2 ms").arg(what).arg(m_timeout.count()),
            {},
            {}};
    if (a.verdict.kind == ReplyVerdict::Kind::Incomplete)
        return Problem{Kind::WrongAnswer,
                       QStringLiteral("the answer to %1 is %2; raise --timeout (now %3 ms): %4")
                           .arg(what, DescribeVerdict(a.verdict))
                           .arg(m_timeout.count())
                           .arg(SpacedHex(a.bytes())),
                       {},
                       a.bytes()};
    return Problem{Kind::WrongAnswer,
                   QStringLiteral("the answer to %1 is wrong: %2: %3")
                       .arg(what, DescribeVerdict(a.verdict), SpacedHex(a.bytes())),
                   {},
                   a.bytes()};
}

ReplyResult Board::notInterpreted(const QString &what, const Sender &send, bool repeatable)
{
    const QString request = QStringLiteral("%1 to ID %2").arg(what).arg(m_id);
    const Answer a = repeatable ? askRetrying(request, send, Awaited::AnyReply)
                                : ask(request, send, Awaited::AnyReply);
    if (auto problem = judge(what, a))
        return {std::move(problem), {}};
    return {std::nullopt, a.bytes().mid(a.verdict.skipped, a.verdict.length)};
}

ReplyResult Board::move(Motion motion)
{
    // A repeated Run moves the distance again, and a repeated Forward or Reverse starts again
    // what may have begun: those are sent once, whatever their answer.
    switch (motion) {
    case Motion::Run:
        return notInterpreted(QStringLiteral("Run"),
                              [](Module1 &m) { return m.SendRun(code::kMotorChannel); }, false);
    case Motion::Stop:
        return notInterpreted(QStringLiteral("Stop"),
                              [](Module1 &m) { return m.SendStop(code::kMotorChannel); }, true);
    case Motion::Forward:
        return notInterpreted(QStringLiteral("Forward"),
                              [](Module1 &m) { return m.SendForward(code::kMotorChannel); },
                              false);
    case Motion::Reverse:
        return notInterpreted(QStringLiteral("Reverse"),
                              [](Module1 &m) { return m.SendReverse(code::kMotorChannel); },
                              false);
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
    const std::uint8_t function =
        output == Output::Led
            ? (on ? code::kIoLedOn : code::kIoLedOff)
            : static_cast<std::uint8_t>(code::kIoOc1On + 2 * (index - 1) + (on ? 0 : 1));
    return notInterpreted(QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[index]),
                                                      on ? QStringLiteral("on")
                                                         : QStringLiteral("off")),
                          [function](Module1 &m) { return SendIoFunction(m, function); }, true);
}

InputsResult Board::readInputs()
{
    struct Pair
    {
        std::uint8_t function;
        Awaited awaited;
        const char *name;
        bool InputStates::*first;
        bool InputStates::*second;
        std::optional<bool> ReplyMeaning::*firstMeaning;
        std::optional<bool> ReplyMeaning::*secondMeaning;
    };
    static const Pair kPairs[] = {
        {code::kIoReadIn3In4, Awaited::In3In4, "IN3/IN4", &InputStates::in3, &InputStates::in4,
         &ReplyMeaning::in3, &ReplyMeaning::in4},
        {code::kIoReadI1I2, Awaited::I1I2, "I1/I2", &InputStates::i1, &InputStates::i2,
         &ReplyMeaning::i1, &ReplyMeaning::i2}};
    InputsResult result;
    for (const Pair &p : kPairs) {
        const QString what = QStringLiteral("the %1 read").arg(QString::fromLatin1(p.name));
        const Answer a = askRetrying(
            what, [&p](Module1 &m) { return SendIoFunction(m, p.function); }, p.awaited);
        if ((result.problem = judge(what, a)))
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
    return [this](Module1 &m) { return SendReadParameters(m, m_link.blockThreshold()); };
}

BlockResult Board::readParameters()
{
    // A noisy line rarely garbles two copies alike: a block is kept once two copies agree.
    const QString what = QStringLiteral("ReadParameters to ID %1").arg(m_id);
    const Sender send = readParametersSender();
    QList<QByteArray> copies;
    int retriesLeft = m_retries;
    for (;;) {
        const Answer a = ask(what, send, Awaited::ParameterBlock);
        if (!a.answered) {
            if (retryable(a) && retriesLeft-- > 0) {
                countRetry(what, a);
                continue;
            }
            return {judge(what, a), {}};
        }
        const QByteArray block = a.bytes().mid(a.verdict.skipped, code::kParameterBlockSize);
        if (m_once || copies.contains(block))
            return {std::nullopt, *a.meaning.parameters};
        if (!copies.isEmpty()) {
            if (retriesLeft-- <= 0)
                return {Problem{Problem::Kind::WrongAnswer,
                                QStringLiteral("the copies of the parameter block from ID %1 do "
                                               "not agree (%2 and %3): the line garbles answers; "
                                               "raise --retries or check the wiring")
                                    .arg(m_id)
                                    .arg(SpacedHex(copies.first()), SpacedHex(block)),
                                {},
                                block},
                        {}};
            countRetry(what, a);
            trace(QStringLiteral("the copies disagree; taking another"));
        }
        copies << block;
    }
}

} // namespace pelx
