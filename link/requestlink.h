// SPDX-License-Identifier: MIT
#pragma once

// The request/answer layer: sends one command frame through Module1 and MSComm, then collects
// the chunks the board sends back, decoding each with DecodeReply, until the awaited answer has
// come or the time is up. It owns the receive path while it is used (the receive handler with
// its first-reception repair, and the receive threshold); no widgets.

#include "module1.h"
#include "mscomm.h"
#include "receivehandler.h"
#include "replymeaning.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pelx {

// The answer a request waits for.
enum class Awaited : std::uint8_t {
    AnyReply,       // any chunk: the board's answer to this command is not interpreted
    DistanceAck,    // the SetDistance acknowledgement
    SaveAck,        // the SaveParameters acknowledgement
    In3In4,         // the IN3/IN4 input status
    I1I2,           // the I1/I2 input status
    ParameterBlock, // the parameter block
    BoardId,        // an answer naming the board's ID (ReadId)
};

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
    ReplyMeaning meaning;     // what DecodeReply made of all the chunks together
    bool answered = false;    // the awaited answer came before the timeout
    QString portLost;         // the system's reason when the port failed while listening
    std::chrono::milliseconds elapsed{0}; // from the write to the return

    // Every byte received, in order.
    QByteArray bytes() const;
};

// Whether `meaning`, gathered from `chunkCount` chunks, holds the answer `awaited`.
bool Satisfies(const ReplyMeaning &meaning, qsizetype chunkCount, Awaited awaited);

class RequestLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int kNormalThreshold = 7; // bytes: the shortest answer the decoder uses

    // Uses `comm`, which must outlive this object and be open before the first request.
    explicit RequestLink(MSComm &comm, QObject *parent = nullptr);
    ~RequestLink() override;

    // The text the senders read as the device ID, as the window's ID field ("1" to start).
    void setDeviceIdText(const QString &text) { m_deviceIdText = text; }
    QString deviceIdText() const { return m_deviceIdText; }

    // Module1 wired to the line: senders and command handlers write their frames through it.
    Module1 &module() { return m_module; }

    // Raises the receive threshold to the parameter block's size; pass it to Command35Click.
    std::function<void()> blockThreshold();

    // Throws away what waits unread (late answers to earlier requests), sets the normal
    // threshold, calls `send` (which must send exactly one frame through module()), and then
    // collects chunks until `awaited` is satisfied (or, with Listen::WholeTimeout, until the
    // timeout in any case). Bytes still buffered below the threshold when the time is up are
    // taken as one last chunk, so a short or garbled answer is seen too. Runs the event loop
    // while it waits.
    Answer request(const std::function<SendResult(Module1 &)> &send, Awaited awaited,
                   std::chrono::milliseconds timeout, Listen listen = Listen::UntilAnswered);

Q_SIGNALS:
    void frameSent(const pelx::Frame &frame);
    // One chunk and what it meant by itself. The bytes are only valid during the call.
    void chunkReceived(const QByteArray &chunk, const pelx::ReplyMeaning &meaning);
    // Bytes found waiting before a request, thrown away unread.
    void staleDiscarded(const QByteArray &bytes);

private:
    struct Pending;
    void receiveEvent();
    void decode(std::span<const std::uint8_t> chunk);
    void collect(const QByteArray &chunk, const ReplyMeaning &meaning);

    MSComm &m_comm;
    QString m_deviceIdText = QStringLiteral("1");
    Module1 m_module;
    std::unique_ptr<ReceiveHandler> m_receive;
    Pending *m_pending = nullptr; // the request being listened for
    bool m_forceEvent = false;    // the final read at the timeout counts as a receive event
    QByteArray m_lastInput;       // what the handler read in the current event
    bool m_decoded = false;       // the handler decoded the current event's chunk
};

} // namespace pelx
