// SPDX-License-Identifier: MIT
#pragma once

// MSComm: the console's serial-port component, a small QObject over a SerialLine with the
// operations the console uses (port number, line settings, binary input, read-all, receive
// threshold, open, write, read, event code and the receive event). No widgets.

#include "commevent.h"
#include "quiettime.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include "serialline.h"

#include <cstdint>
#include <span>

namespace pelx {

class MSComm : public QObject
{
    Q_OBJECT

public:
    static constexpr int kEvReceive = kComEvReceive; // CommEvent codes, as in commevent.h
    static constexpr int kEvNone = kComEvNone;
    // A reply is taken as complete once the line has been quiet for the quiet time of the
    // device (quiettime.h) after the threshold was reached: bytes trickle in one by one from a
    // UART, in pieces from a FIFO or in packets from a USB bridge, and a reply handed over in
    // two events would not be recognised.
    static constexpr int kMaxWaitMs = 100; // milliseconds: a line never quiet still delivers
    static constexpr int kMaxChunk = 4096; // bytes: this many are delivered without waiting
    // Bytes held for the console at most; beyond them the system's own buffer fills and the
    // sender is held back, so a flood cannot grow the console's memory without end.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    // Bytes handed to the port that the device has not taken yet, at most: about a second of
    // the line at 9600 baud. A device that takes nothing (a stalled bridge) then refuses further
    // frames instead of letting them pile up.
    static constexpr qint64 kMaxPendingBytes = 1024;
    static constexpr int kStallMs = 1000; // milliseconds without progress that make a stall
    // Milliseconds of a quiet line after which a raised threshold lapses (setThresholdLapse).
    static constexpr int kThresholdLapseMs = 2000;

    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    // The device that port number `n` stands for: the environment variable PELX_COM<n> when it
    // is set, otherwise COM<n> on Windows and /dev/ttyS<n-1> elsewhere. Empty for n < 1.
    static QString DeviceForPort(int n);
    // The same under the environment `env` instead of the process's own.
    static QString DeviceForPort(int n, const QProcessEnvironment &env);

    // Selects the port that the next open uses; ignored while the port is open or opening.
    void setCommPort(std::int16_t port);
    std::int16_t CommPort() const { return m_commPort; }
    // Selects a device by name instead of by number ("/dev/ttyUSB0", "ttyUSB0", "COM3"); the
    // next open uses DeviceNamed(device). Cleared by setCommPort. Ignored while the port is open
    // or opening.
    void setPortName(const QString &device);
    // The device the open port uses, or else the one the next open would use.
    QString device() const;

    // Line parameters as "baud,parity,data,stop" ("9600,N,8,1"; parity N, E, O, M or S; stop
    // bits 1, 1.5 or 2). Returns false and keeps the old settings when the text is not valid.
    bool setSettings(const QString &settings);
    QString Settings() const { return m_settings; }

    // Keys RTS around every frame, for an RS-485 converter switched by RTS
    // (SerialLine::setRtsToggle); off by default. Applied at once to an open port.
    void setRtsToggle(bool on);
    bool rtsToggle() const { return m_rtsToggle; }
    // How RTS is keyed on the open port.
    SerialLine::RtsKeying rtsKeying() const { return m_port.rtsKeying(); }

    // Buffered bytes that raise the receive event; 0 or less raises none. The event comes once
    // at least this many bytes wait and the line has then been quiet for quietTime() (or
    // kMaxChunk bytes wait, or kMaxWaitMs has passed). Lowering it while
    // enough bytes wait raises the event on the next turn of the event loop.
    void setRThreshold(int bytes);
    int RThreshold() const { return m_threshold; }
    // A threshold raised above `normal` lapses back to `normal` once the open line has been
    // quiet for `quietMs` with fewer bytes waiting than the raised threshold: a reply that never
    // comes must not hold every later one unseen. What waits is then handled as it would have
    // been at `normal` (one receive event when at least that many bytes wait). Bytes that keep
    // arriving keep it raised; bytes that reach it are delivered as before. 0 for `quietMs`
    // (the default) turns the lapse off.
    void setThresholdLapse(int normal, int quietMs);

    // Opens (true) or closes (false) the port. Returns false when the open fails; errorString()
    // then tells why in the system's words. Opening an open port changes nothing. Closing drops
    // an open that beginOpen started.
    bool setPortOpen(bool open);
    bool PortOpen() const;
    // Opens the port as setPortOpen(true) does without holding up the caller's thread while the
    // system opens the device (SerialLine::openInBackground): openEnded tells the outcome, on
    // this object's thread, and isOpening() holds until then. False, with no openEnded, when
    // there is nothing to open (errorString() says why), or when an open is under way already.
    // On an open port, openEnded(true) at once.
    bool beginOpen();
    bool isOpening() const;
    QString errorString() const { return m_error; }

    // Writes all bytes to the line at once, in order, without waiting for them to leave the
    // port. Returns false, writing nothing, while the port is closed, and false when the system
    // refuses the write (the port is then closed as gone). Returns false, writing nothing, while
    // the device has not taken so many earlier bytes that these would pass kMaxPendingBytes.
    bool Output(std::span<const std::uint8_t> bytes);
    // Bytes handed to the port by Output that the system has not taken from it yet.
    qint64 pendingBytes() const { return m_handed - m_taken; }

    // The quiet time that ends a reply, and why: chosen when the port opens, from what the
    // system says about the device (after asking it for low latency) and PELX_QUIET_MS. While
    // the port is closed, the time the device of the next open would get, learned without
    // opening it.
    QuietTime quietTime() const;

    // Takes in whatever the system holds for the open port now, without waiting, as an arrival
    // would (bytesReceived, and a receive event when one is due). True when bytes came: a caller
    // whose timer ran late learns whether the line was really silent.
    bool takeWaitingBytes();

    // Removes and returns every buffered byte, in arrival order and unchanged: input is always
    // binary and whole (the console's input mode 1 and length 0, the only ones it uses).
    QByteArray Input();
    // The code of the event being reported by OnComm.
    int CommEvent() const { return m_event; }

Q_SIGNALS:
    // The open that beginOpen started has ended: `ok` when the port is open and set up now;
    // otherwise errorString() tells why.
    void openEnded(bool ok);
    // Raised on the owner's thread once at least RThreshold bytes are buffered, and at a loss
    // for whatever is buffered then, however few.
    void OnComm();
    // The open port failed (device unplugged, other end gone, write refused): it has been
    // closed, after the bytes that came before were handed over. Emitted once per loss, with
    // the system's reason.
    void portLost(const QString &device, const QString &reason);
    // Bytes came in from the line, however few (before any threshold applies).
    void bytesReceived();
    // The open port's device has taken none of `pending` bytes for kStallMs (a stalled bridge,
    // a line held by flow control). Emitted once per stall; the port stays open.
    void lineStalled(const QString &device, qint64 pending);
    // The stalled device takes bytes again (after lineStalled).
    void lineResumed(const QString &device);
    // A raised threshold lapsed (setThresholdLapse): the line was quiet with `waiting` bytes
    // buffered, fewer than it. Emitted once RThreshold is back at its normal value and before
    // the receive event for what waits, if one is due.
    void thresholdLapsed(qint64 waiting);

private:
    void bytesArrived();
    void raiseReceiveIfDue();
    void raiseReceive(qint64 atLeast);
    void scheduleThresholdCheck();
    void chooseQuietTime();
    std::chrono::microseconds characterTime() const;
    void bytesTaken(qint64 bytes);
    void stallTimeout();
    void restartLapse();
    void lapseTimeout();
    void onLost();
    bool applySettings();
    // The steps after the system opened `device`: line settings, quiet time, timers. False,
    // with the port closed again, when the line settings are refused.
    bool settleOpen(const QString &device);

    SerialLine m_port;
    std::int16_t m_commPort = 0;
    QString m_portName;
    QString m_openDevice; // the device of the open port
    QString m_opening;    // the device beginOpen is opening
    QString m_settings = QStringLiteral("9600,N,8,1");
    bool m_rtsToggle = false;
    qint32 m_baud = 9600;
    SerialLine::Parity m_parity = SerialLine::NoParity;
    SerialLine::DataBits m_dataBits = SerialLine::Data8;
    SerialLine::StopBits m_stopBits = SerialLine::OneStop;
    int m_threshold = 0;
    int m_event = kEvNone;
    bool m_checkPending = false;
    bool m_inEvent = false;
    bool m_losing = false; // onLost is handing over what came before the loss
    QTimer m_quiet;             // runs only while bytes past the threshold wait for quiet
    QDeadlineTimer m_waitLimit; // when they are delivered even if the line is not quiet
    QString m_error;
    DeviceFacts m_facts; // what was learned about the open port's device
    QuietTime m_quietTime;
    qint64 m_handed = 0; // bytes handed to the open port by Output
    qint64 m_taken = 0;  // of them, taken by the system (bytesWritten)
    QTimer m_stall;      // runs while handed bytes wait; restarted by progress
    bool m_stallTold = false;
    int m_lapseNormal = 0; // the threshold a raised one lapses to
    int m_lapseMs = 0;     // 0: no lapse
    QTimer m_lapse;        // runs while the threshold is raised and the line is quiet
};

} // namespace pelx
