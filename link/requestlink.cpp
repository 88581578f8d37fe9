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
    Awaited awaited;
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

bool Satisfies(const ReplyMeaning &m, qsizetype chunkCount, Awaited awaited)
{
    switch (awaited) {
    case Awaited::AnyReply:
        return chunkCount > 0;
    case Awaited::DistanceAck:
        return m.distanceAcknowledged;
    case Awaited::SaveAck:
        return m.saveAcknowledged;
    case Awaited::In3In4:
        return m.in3 || m.in4;
    case Awaited::I1I2:
        return m.i1 || m.i2;
    case Awaited::ParameterBlock:
        return m.parameterBlock;
    case Awaited::BoardId:
        return m.reportedId().has_value();
    }
    return false;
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
    collect(bytes, MeaningOf(chunk));
}

void RequestLink::collect(const QByteArray &bytes, const ReplyMeaning &meaning)
{
    Q_EMIT chunkReceived(bytes, meaning);
    if (!m_pending)
        return;
    Answer &a = *m_pending->answer;
    a.chunks << bytes;
    a.meaning.merge(meaning);
    if (m_pending->listen == Listen::UntilAnswered &&
        Satisfies(a.meaning, a.chunks.size(), m_pending->awaited))
        m_pending->loop->quit();
}

Answer RequestLink::request(const std::function<SendResult(Module1 &)> &send, Awaited awaited,
                            std::chrono::milliseconds timeout, Listen listen)
{
    Q_ASSERT(!m_pending); // one request at a time
    Answer answer;

    if (m_comm.PortOpen()) {
        const QByteArray stale = m_comm.Input();
        if (!stale.isEmpty())
            Q_EMIT staleDiscarded(stale);
    }
    m_comm.setRThreshold(kNormalThreshold);

    QEventLoop loop;
    Pending pending{&answer, awaited, listen, &loop};
    m_pending = &pending;

    QElapsedTimer clock;
    clock.start();
    answer.sent = send(m_module);
    if (!answer.sent.sent()) {
        m_pending = nullptr;
        return answer;
    }
    answer.frame = m_module.TxFrame;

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
    if (!(listen == Listen::UntilAnswered &&
          Satisfies(answer.meaning, answer.chunks.size(), awaited)))
        loop.exec();
    disconnect(lost);

    // What waits below the threshold at the end is still part of the answer: a short or
    // garbled reply would otherwise go unseen.
    if (answer.portLost.isEmpty() && m_comm.PortOpen() &&
        !Satisfies(answer.meaning, answer.chunks.size(), awaited)) {
        m_forceEvent = true;
        receiveEvent();
        m_forceEvent = false;
    }
    m_pending = nullptr;
    answer.answered = Satisfies(answer.meaning, answer.chunks.size(), awaited);
    answer.elapsed = std::chrono::milliseconds(clock.elapsed());
    return answer;
}

} // namespace pelx
