// SPDX-License-Identifier: MIT
#pragma once

// The request/answer layer on top of a Connection: sends one command frame through its Module1
// and returns at once a RequestReply, which collects the chunks the board sends back, each as
// the connection decoded it, until the awaited answer has come or the time is up, and then says
// finished(). It sets the receive threshold while it is used; no widgets, and it never waits
// itself: the caller runs the event loop.

#include "connection.h"
#include "module1.h"
#include "mscomm.h"
#include "replymeaning.h"
#include "replyscan.h"
#include "replyverdict.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace pelx {

// How long a request listens.
enum class Listen : std::uint8_t {
    UntilAnswered, // return as soon as the awaited answer is in
    WholeTimeout,  // keep listening for the whole timeout, to see every board that answers
};

// One request and what came back.
struct Answer
{
    SendResult sent;          // whether the frame reached the line; nothing else is set if not
    Frame frame{};            // the frame as written
    QList<QByteArray> chunks; // every chunk received, in order, after the first-reception repair
    // What DecodeReply made of the answer: of the reply the verdict accepted, or, when none was
    // accepted, of all the chunks together.
    ReplyMeaning meaning;
    ReplyVerdict verdict;     // the verdict on all the bytes received, as the answer to `frame`
    bool answered = false;    // the verdict accepted an answer before the timeout
    QString portLost;         // the system's reason when the port failed while listening
    bool interrupted = false; // cancel() ended the wait
    QByteArray stale;         // bytes found waiting before the frame was sent, thrown away
    std::chrono::milliseconds elapsed{0}; // from the write to the return

    // Every byte received, in order.
    QByteArray bytes() const;
};

// One English line for an answer the verdict did not accept: "no reply header FF EF in 8
// bytes", "byte 4 is 09 where the answer needs 03", "the parameter block names ID 5, not 1",
// "incomplete: 30 of 37 bytes".
QString DescribeVerdict(const ReplyVerdict &verdict);

class RequestLink;

// One request in flight, and then its answer: the shape of Qt's own replies. Returned at once
// by RequestLink::request; finished() comes once, when the answer is in, the time is up, the
// port is lost or the request is cancelled. A request that was refused (nothing sent) is
// finished on return, so check isFinished() before waiting for finished(). The caller deletes
// the reply (deleteLater() from a slot connected to finished()).
class RequestReply : public QObject
{
    Q_OBJECT

public:
    bool isFinished() const { return m_finished; }
    // What came back so far; the whole answer once finished.
    const Answer &result() const { return m_answer; }

Q_SIGNALS:
    void finished();

private:
    friend class RequestLink;
    RequestReply(Listen listen, QObject *parent);

    Answer m_answer;
    Listen m_listen;
    ReplyScan m_scan;           // the replies among the chunks, judged as the answer
    ReplyMeaning m_chunksMeant; // what the chunks said, each by itself, merged
    bool m_finished = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_portLost;
};

class RequestLink : public QObject
{
    Q_OBJECT

public:
    // Uses `comm` through a connection of its own, whose senders read deviceIdText() as the
    // device ID. `comm` must outlive this object and be open before the first request.
    explicit RequestLink(MSComm &comm, QObject *parent = nullptr);
    // Uses `connection`, which must outlive this object; its senders read the device ID its own
    // wiring gives, so setDeviceIdText does not reach them.
    explicit RequestLink(Connection &connection, QObject *parent = nullptr);
    ~RequestLink() override;

    // The text the senders of the link's own connection read as the device ID, as the window's
    // ID field ("1" to start).
    void setDeviceIdText(const QString &text) { m_deviceIdText = text; }
    QString deviceIdText() const { return m_deviceIdText; }

    // Module1 wired to the line: senders and command handlers write their frames through it.
    Module1 &module() { return m_connection.module(); }

    // Raises the receive threshold to the parameter block's size, as a read-back request does
    // after its frame is written.
    std::function<void()> blockThreshold();

    // Takes in and throws away what waits unread (late answers to earlier requests, reported
    // through staleDiscarded and Answer::stale), sets the normal threshold, calls `send` (which
    // must send exactly one frame through module()), and returns the reply, which collects
    // chunks until the verdict on them accepts an answer (or, with Listen::WholeTimeout, until
    // the timeout in any case). The answer awaited is the one the frame sent asks for
    // (JudgeReply). Bytes still buffered below the threshold when the time is up are taken as
    // one last chunk, so a short or garbled answer is seen too. One request at a time: the
    // next one after this one's finished().
    RequestReply *request(const std::function<SendResult(Module1 &)> &send,
                          std::chrono::milliseconds timeout, Listen listen = Listen::UntilAnswered);

    // Ends the request being listened for (an interrupt): its reply finishes at once with
    // Answer::interrupted set. Does nothing between requests.
    void cancel();

Q_SIGNALS:
    void frameSent(const pelx::Frame &frame);
    // One chunk and what it meant by itself. The bytes are only valid during the call.
    void chunkReceived(const QByteArray &chunk, const pelx::ReplyMeaning &meaning);
    // Bytes found waiting before a request, thrown away unread.
    void staleDiscarded(const QByteArray &bytes);

private:
    void collect(const QByteArray &chunk, const DecodedReply &reply);
    void timeUp();
    void finish();
    void listen();

    QString m_deviceIdText = QStringLiteral("1");
    std::unique_ptr<Connection> m_ownConnection; // when made over a bare MSComm
    Connection &m_connection;
    MSComm &m_comm;
    QPointer<RequestReply> m_pending; // the request being listened for
};

} // namespace pelx
