// SPDX-License-Identifier: MIT
#pragma once

// SerialLine: the serial device under MSComm, with only the operations MSComm uses. One
// implementation per platform, chosen in CMakeLists.txt: serialline_qt.cpp over QSerialPort,
// serialline_win.cpp over the Win32 communications API. No widgets, no reply logic.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace pelx {

class SerialLine : public QObject
{
    Q_OBJECT

public:
    enum Parity : std::uint8_t { NoParity, EvenParity, OddParity, MarkParity, SpaceParity };
    enum DataBits : std::uint8_t { Data5 = 5, Data6 = 6, Data7 = 7, Data8 = 8 };
    enum StopBits : std::uint8_t { OneStop, OneAndHalfStop, TwoStop };

    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // The device the next open uses: "COM3" or "\\.\COM3" on Windows, a path elsewhere.
    void setPortName(const QString &device);
    // Opens the device for reading and writing. False when the system refuses it; errorString()
    // then says why in the system's words.
    bool open();
    // Opens the device as open() does without holding up the caller's thread while the system
    // opens it (a Bluetooth port connects inside the open, for seconds, on Windows): opened()
    // tells the outcome on this object's thread, and isOpening() holds until then. Where the
    // system's open never waits, opened() comes before this returns. A close() meanwhile drops
    // the open: no opened() follows, and the device is closed once the system hands it over.
    void openInBackground();
    bool isOpening() const;
    // Closes the device, dropping bytes not yet read and bytes not yet written.
    void close();
    bool isOpen() const;
    // Applies the line parameters to the open device. Flow control is off.
    bool setLineSettings(qint32 baud, Parity parity, DataBits dataBits, StopBits stopBits);
    // Keys RTS around what the line sends, for an RS-485 converter that switches its direction
    // by RTS: on Windows the driver's RTS toggle mode; on Linux the driver's RS-485 mode where it
    // has one, else RTS raised before each write and lowered once its bytes' line time has
    // passed. Off (the default): RTS as the driver has it. Takes effect on the open device at
    // the next setLineSettings.
    void setRtsToggle(bool on);
    enum class RtsKeying : std::uint8_t {
        Off,         // not asked for
        Driver,      // the driver keys RTS (Windows' toggle mode, Linux's RS-485 mode)
        Line,        // the line raises and lowers RTS around each write
        Unavailable, // asked for, but the device switches no RTS (a pseudo-terminal, a driver
                     // that refuses the mode)
    };
    // How RTS is keyed on the open device since the last setLineSettings.
    RtsKeying rtsKeying() const;

    // Queues all bytes and hands them to the system without waiting for them to leave the
    // port. Returns the number queued, or -1 when the device is closed or refuses them.
    qint64 write(const char *data, qint64 size);
    // Hands queued bytes to the system now rather than on a later turn of the event loop.
    bool flush();

    // Takes in the bytes the system already holds for the open device, without waiting, with
    // readyRead as for any arrival. True when bytes came.
    bool takeArrived();

    // Bytes received and not yet read.
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxSize);
    QByteArray readAll();
    // At most this many received bytes are held; beyond them the system's own buffer fills and
    // the sender is held back. 0 holds without bound.
    void setReadBufferSize(qint64 bytes);

    QString errorString() const;
    void clearError();

    // Asks the driver of the open device to pass received bytes on at once; true when it took
    // the request (Linux: a USB bridge then runs its latency timer at 1 ms).
    bool requestLowLatency();

Q_SIGNALS:
    // The open that openInBackground began has ended: `ok` when the device is open now;
    // otherwise errorString() tells why.
    void opened(bool ok);
    // New bytes are available.
    void readyRead();
    // Bytes have been handed to the device.
    void bytesWritten(qint64 bytes);
    // The open device failed (unplugged, other end gone, read or write refused); errorString()
    // tells why. The line stays open until its owner closes it.
    void lost();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pelx
