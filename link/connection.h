// SPDX-License-Identifier: MIT
#pragma once

// Connection: one serial line as every front end uses it, composed once. Module1 writes its
// frames through the frame output onto MSComm; the port's receive events go through the receive
// handler (the first-reception repair, the receive log when there is one); each chunk is then
// decoded once, and what was sent and received is told through the two signals, the taps that
// the window, the trace, the request layer and the tests listen to. Fire-and-forget, as the
// window uses the board: nothing here waits for, or matches, an answer (RequestLink adds that).
// No widgets.

#include "decodereply.h"
#include "module1.h"
#include "mscomm.h"
#include "receivehandler.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>

namespace pelx {

class Connection : public QObject
{
    Q_OBJECT

public:
    struct Wiring
    {
        // The text the senders read as the device ID, when a frame is built. Must be set.
        std::function<QString()> deviceIdText;
        // Runs the pending events once; the pause after each frame calls it while it waits.
        // Unset: none are run (the pause is 0 ms for the whole run anyway).
        std::function<void()> runPendingEvents;
        // Appends one chunk's log text to the receive log, after whatever it holds. The view is
        // only valid during the call. Unset: no log is kept.
        std::function<void(QStringView)> appendLog;
    };

    // Works on `comm`, which must outlive this object; its receive events are handled from now
    // on.
    Connection(MSComm &comm, Wiring wiring, QObject *parent = nullptr);
    ~Connection() override;

    MSComm &comm() { return m_comm; }
    // Module1 wired to the line: every sender and command handler writes through it.
    Module1 &module() { return m_module; }
    // The receive handler's flag: 0 until the first chunk with bytes, 1 from then on.
    std::int16_t flag_j() const { return m_receive.flag_j; }

    // Takes what waits below the receive threshold as one chunk now, as a receive event would
    // (a request whose time is up sees a short or garbled answer this way).
    void receiveWaiting() { m_receive.Receive(); }

Q_SIGNALS:
    // A frame the line took (written whole).
    void frameSent(const pelx::Frame &frame);
    // One receive chunk, once logged: the bytes after the first-reception repair (`repaired`
    // tells whether byte 0 was dropped), and DecodeReply's value of them, empty for a one-byte
    // chunk, which the decoder is not given. The chunk may be kept (shared, not copied); the
    // reply is only valid during the call.
    void chunkReceived(const QByteArray &chunk, bool repaired, const pelx::DecodedReply &reply);

private:
    MSComm &m_comm;
    Module1 m_module;
    ReceiveHandler m_receive;
};

} // namespace pelx
