// SPDX-License-Identifier: MIT
#include "requestlink.h"

#include "commandcodes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace pelx {

struct RequestLink::Pending
{
    Answer *answer;
    Listen listen;
    QEventLoop *loop;
};

QByteArray Answer::bytes() const
{
    QByteArray all;
    for (const QByteArray &chunk : chunks)
        all += chunk;
    return all;
}

namespace {

QString hexText(int byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

std::span<const std::uint8_t> span(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

} // namespace

QString DescribeVerdict(const ReplyVerdict &v)
{
    using Kind = ReplyVerdict::Kind;
    using Problem = ReplyVerdict::Problem;
    switch (v.kind) {
    case Kind::Verified:
        return QStringLiteral("verified");
    case Kind::NotInterpreted:
        return QStringLiteral("answered (not interpreted)");
    case Kind::Nothing:
        return QStringLiteral("no answer");
    case Kind::Incomplete:
        return QStringLiteral("incomplete: %1 of %2 bytes").arg(v.have).arg(v.need);
    case Kind::Wrong:
        break;
    }
    switch (v.problem) {
    case Problem::NoHeader:
        return QStringLiteral("no reply header FF EF in %1 bytes").arg(v.skipped);
    case Problem::WrongCode:
        return QStringLiteral("byte %1 is %2 where the answer needs %3")
            .arg(v.at)
            .arg(hexText(v.found), hexText(v.expected));
    case Problem::WrongFunction:
        return QStringLiteral("the input status is for I/O function %1, not %2")
            .arg(v.found)
            .arg(v.expected);
    case Problem::BadStatus:
        return QStringLiteral("input status %1 is none of 00, 0F, F0, FF").arg(hexText(v.found));
    case Problem::WrongId:
        return QStringLiteral("the parameter block names ID %1, not %2")
            .arg(v.found)
            .arg(v.expected);
    case Problem::None:
        break;
    }
    return QStringLiteral("not an answer");
}

RequestLink::RequestLink(MSComm &comm, QObject *parent)
    : QObject(parent), m_comm(comm),
      m_module({
          .output = [this](const Frame &frame) -> std::optional<Refusal> {
              if (!m_comm.PortOpen())
                  return Refusal::PortClosed();
              if (m_comm.Output(frame)) {
                  Q_EMIT frameSent(frame);
                  return std::nullopt;
              }
              return Refusal::PortClosed(m_comm.errorString());
          },
          .deviceIdText = [this] { return m_deviceIdText; },
          .runPendingEvents = [] {},
      })
{
    m_receive = std::make_unique<ReceiveHandler>(ReceiveHandler::Wiring{
        .commEvent = [this] { return m_forceEvent ? MSComm::kEvReceive : m_comm.CommEvent(); },
        .input =
            [this] {
                m_lastInput = m_comm.Input();
                return m_lastInput;
            },
        .setRThreshold = [this](int bytes) { m_comm.setRThreshold(bytes); },
        .appendLog = [](QStringView) {},
        .decode = [this](std::span<const std::uint8_t> chunk) { decode(chunk); },
    });
    connect(&m_comm, &MSComm::OnComm, this, &RequestLink::receiveEvent);
}

RequestLink::~RequestLink() = default;

std::function<void()> RequestLink::blockThreshold()
{
    return [this] { m_comm.setRThreshold(code::kParameterBlockSize); };
}

void RequestLink::receiveEvent()
{
    m_lastInput.clear();
    m_decoded = false;
    const std::int16_t firstBefore = m_receive->flag_j;
    m_receive->OnComm();
    if (m_decoded || m_lastInput.isEmpty())
        return;
    // The handler logs a one-byte chunk without decoding it; it is still part of the answer.
    QByteArray chunk = m_lastInput;
    if (firstBefore == 0 && chunk.size() == 2 && chunk.startsWith("\xFF\xFF"))
        chunk.remove(0, 1); // the first-reception repair the handler applied
    collect(chunk, ReplyMeaning{});
}

void RequestLink::decode(std::span<const std::uint8_t> chunk)
{
    m_decoded = true;
    const QByteArray bytes(reinterpret_cast<const char *>(chunk.data()),
                           static_cast<qsizetype>(chunk.size()));
    collect(bytes, MeaningOf(DecodeReply(chunk)));
}

void RequestLink::collect(const QByteArray &bytes, const ReplyMeaning &meaning)
{
    Q_EMIT chunkReceived(bytes, meaning);
    if (!m_pending)
        return;
    Answer &a = *m_pending->answer;
    a.chunks << bytes;
    judge(a);
    if (m_pending->listen == Listen::UntilAnswered && a.verdict.good())
        m_pending->loop->quit();
}

void RequestLink::judge(Answer &a)
{
    const QByteArray all = a.bytes();
    a.verdict = JudgeReply(span(all), a.frame);
    a.answered = a.verdict.good();
    if (a.answered) {
        a.meaning = MeaningOf(DecodeReply(span(all.mid(a.verdict.skipped, a.verdict.length))));
        return;
    }
    a.meaning = {};
    for (const QByteArray &chunk : a.chunks)
        a.meaning.merge(MeaningOf(DecodeReply(span(chunk))));
}

void RequestLink::cancel()
{
    if (!m_pending)
        return;
    m_pending->answer->interrupted = true;
    m_pending->loop->quit();
}

Answer RequestLink::request(const std::function<SendResult(Module1 &)> &send, Awaited awaited,
                            std::chrono::milliseconds timeout, Listen listen)
{
    Q_ASSERT(!m_pending); // one request at a time
    Answer answer;

    if (m_comm.PortOpen()) {
        m_comm.takeWaitingBytes(); // what the system holds for the port, not only what it passed
        answer.stale = m_comm.Input();
        if (!answer.stale.isEmpty())
            Q_EMIT staleDiscarded(answer.stale);
    }
    m_comm.setRThreshold(kNormalThreshold);

    QEventLoop loop;
    Pending pending{&answer, listen, &loop};
    m_pending = &pending;

    QElapsedTimer clock;
    clock.start();
    answer.sent = send(m_module);
    if (!answer.sent.sent()) {
        m_pending = nullptr;
        return answer;
    }
    answer.frame = m_module.TxFrame;
    // The names the callers give must agree with the verdict the frame gets.
    Q_ASSERT((awaited == Awaited::AnyReply) == !AnswerInterpreted(answer.frame));
    Q_UNUSED(awaited);
    judge(answer);

    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto lost =
        connect(&m_comm, &MSComm::portLost, &loop, [&](const QString &, const QString &reason) {
            answer.portLost = reason;
            loop.quit();
        });
    timer.start(timeout);
    // An answer may already be complete if the line is fast and the send ran events.
    if (!(listen == Listen::UntilAnswered && answer.answered))
        loop.exec();
    disconnect(lost);

    // What waits below the threshold at the end is still part of the answer: a short or
    // garbled reply would otherwise go unseen.
    if (answer.portLost.isEmpty() && !answer.interrupted && m_comm.PortOpen() &&
        !answer.answered) {
        m_forceEvent = true;
        receiveEvent();
        m_forceEvent = false;
    }
    m_pending = nullptr;
    answer.elapsed = std::chrono::milliseconds(clock.elapsed());
    return answer;
}

} // namespace pelx
