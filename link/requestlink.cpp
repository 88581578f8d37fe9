// SPDX-License-Identifier: MIT
#include "requestlink.h"

#include "commandcodes.h"

namespace pelx {

// Runs one request at a time over a serial port and collects what comes back until it is answered,
// times out, is cancelled or loses the port. request() clears old input, sends through Module1 and
// SendFrame, and leaves the open reply in m_pending. Incoming bytes pass from MSComm through the
// receive handler to collect(), and judge() measures all of them so far against the sent frame.
// Each way of ending goes through finish(), which clears m_pending and emits finished().
QByteArray Answer::bytes() const
{
    QByteArray all;
    for (const QByteArray &chunk : chunks)
        all += chunk;
    return all;
}

namespace {

// Pads to two digits, so 5 reads "05" and 239 reads "EF".
QString hexText(int byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString DescribeVerdict(const ReplyVerdict &v)
{
    using Kind = ReplyVerdict::Kind;
    using Problem = ReplyVerdict::Problem;
    // Only Wrong leaves this switch; the second one then words the particular problem.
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

RequestReply::RequestReply(Listen listen, QObject *parent) : QObject(parent), m_listen(listen)
{
    // Single shot, so a request times out at most once.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
}

RequestLink::RequestLink(MSComm &comm, QObject *parent)
    : QObject(parent),
      m_ownConnection(std::make_unique<Connection>(
          comm, Connection::Wiring{.deviceIdText = [this] { return m_deviceIdText; },
                                   .runPendingEvents = {}, // the pause is 0 ms: nothing to run
                                   .appendLog = {}})),     // no log: the chunks go to the answer
      m_connection(*m_ownConnection), m_comm(comm)
{
    listen();
}

RequestLink::RequestLink(Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_comm(connection.comm())
{
    listen();
}

void RequestLink::listen()
{
    connect(&m_connection, &Connection::frameSent, this, &RequestLink::frameSent);
    // Every chunk, after the first-reception repair, one-byte ones included: they are part of
    // the answer even though no rule reads them.
    connect(&m_connection, &Connection::chunkReceived, this,
            [this](const QByteArray &chunk, bool, const DecodedReply &reply) {
                collect(chunk, reply);
            });
}

RequestLink::~RequestLink() = default;

// request() sets the normal threshold just before it calls send, so the returned function takes
// effect only if it runs after that, for instance from within send. It captures this and must not
// be called once the link is gone.
std::function<void()> RequestLink::blockThreshold()
{
    return [this] { m_comm.setRThreshold(code::kParameterBlockSize); };
}

void RequestLink::collect(const QByteArray &bytes, const DecodedReply &reply)
{
    const ReplyMeaning meaning = MeaningOf(reply);
    Q_EMIT chunkReceived(bytes, meaning);
    if (!m_pending)
        return;
    RequestReply &r = *m_pending;
    Answer &a = r.m_answer;
    a.chunks << bytes;
    r.m_chunksMeant.merge(meaning);
    r.m_scan.add(bytes, reply);
    a.verdict = r.m_scan.verdict();
    a.answered = a.verdict.good();
    const DecodedReply *accepted = r.m_scan.accepted();
    a.meaning = accepted ? MeaningOf(*accepted) : r.m_chunksMeant;
    if (r.m_listen == Listen::UntilAnswered && a.answered)
        finish();
}

void RequestLink::timeUp()
{
    // What waits below the threshold at the end is still part of the answer: a short or
    // garbled reply would otherwise go unseen.
    if (!m_pending->m_answer.answered && m_comm.PortOpen())
        m_connection.receiveWaiting();
    if (m_pending)
        finish();
}

void RequestLink::finish()
{
    RequestReply *reply = m_pending;
    // Cleared before the signal so that a slot on finished() can start the next request straight
    // away.
    m_pending = nullptr;
    reply->m_timer.stop();
    // The portLost handler uses m_pending, so it must not outlive the request. For a request that
    // ended before the connection was made, this does nothing.
    disconnect(reply->m_portLost);
    reply->m_answer.elapsed = std::chrono::milliseconds(reply->m_clock.elapsed());
    reply->m_finished = true;
    Q_EMIT reply->finished();
}

void RequestLink::cancel()
{
    if (!m_pending)
        return;
    // Set before finish(), so that slots on finished() already see it.
    m_pending->m_answer.interrupted = true;
    finish();
}

RequestReply *RequestLink::request(const std::function<SendResult(Module1 &)> &send,
                                   std::chrono::milliseconds timeout, Listen listen)
{
    Q_ASSERT(!m_pending); // one request at a time
    auto *reply = new RequestReply(listen, this);
    Answer &answer = reply->m_answer;

    if (m_comm.PortOpen()) {
        m_comm.takeWaitingBytes(); // what the system holds for the port, not only what it passed
        answer.stale = m_comm.Input();
        if (!answer.stale.isEmpty())
            Q_EMIT staleDiscarded(answer.stale);
    }
    m_comm.setRThreshold(code::kNormalThreshold);

    m_pending = reply;
    reply->m_clock.start();
    answer.sent = send(module());
    if (!answer.sent.sent()) {
        finish();
        return reply;
    }
    answer.frame = module().TxFrame;
    reply->m_scan = ReplyScan(answer.frame);

    connect(&reply->m_timer, &QTimer::timeout, this, &RequestLink::timeUp);
    reply->m_portLost =
        connect(&m_comm, &MSComm::portLost, reply, [this](const QString &, const QString &reason) {
            m_pending->m_answer.portLost = reason;
            finish();
        });
    reply->m_timer.start(timeout);
    return reply;
}

} // namespace pelx
