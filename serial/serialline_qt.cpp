// SPDX-License-Identifier: MIT
// SerialLine over QSerialPort, for the systems Qt Serial Port serves (Linux).
#include "serialline.h"

#include "deviceprobe.h"
#include "portreason.h"
#include "rs485.h"

#include <QSerialPort>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cmath>

#include <termios.h>

namespace pelx {

struct SerialLine::Private
{
    // Switches the RS-485 direction as `rtsToggle` asks, on the open port.
    void applyRts();
    void stopRts();

    QSerialPort port;
    const Rs485Api &rs485 = Rs485InUse();
    bool rtsToggle = false;
    bool driverMode = false; // the driver's own RS-485 mode is on
    bool rtsByHand = false;  // RTS raised around each write by the line
    Rs485Before before;
    double characterMs = 0; // milliseconds a character takes on the line
    qint64 unsentBytes = 0; // written since RTS went up, their line time still to pass
    QTimer rtsLower;        // lowers RTS once what was written has left the line
    bool hungUp = false;    // the open device hung up; errorString() says so
};

void SerialLine::Private::applyRts()
{
    if (!port.isOpen())
        return;
    if (rtsToggle && !driverMode && !rtsByHand) {
        driverMode = rs485.enableMode(port.handle(), before);
        // Without the driver's mode the line keys RTS itself, low while it listens.
        rtsByHand = !driverMode && rs485.setRts(port.handle(), false);
    } else if (!rtsToggle) {
        stopRts();
    }
}

void SerialLine::Private::stopRts()
{
    rtsLower.stop();
    if (driverMode && port.isOpen())
        rs485.restoreMode(port.handle(), before);
    if (rtsByHand && port.isOpen())
        rs485.setRts(port.handle(), true); // as the system leaves it after an open
    driverMode = rtsByHand = false;
    unsentBytes = 0;
}

namespace {

// True when the open terminal `descriptor` has hung up: the system then ends every read with no
// byte and refuses every request on it with EIO, its settings too.
bool HungUp(qintptr descriptor)
{
    termios settings{};
    return descriptor >= 0 && ::tcgetattr(static_cast<int>(descriptor), &settings) != 0 &&
           errno == EIO;
}

} // namespace

SerialLine::SerialLine(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    connect(&d->port, &QSerialPort::readyRead, this, &SerialLine::readyRead);
    connect(&d->port, &QSerialPort::bytesWritten, this, &SerialLine::bytesWritten);
    d->rtsLower.setSingleShot(true);
    d->rtsLower.setTimerType(Qt::PreciseTimer);
    // The system has taken the bytes; they leave the line within their line time (and one
    // character more, for the one in the UART's shift register), and RTS falls after that.
    connect(&d->port, &QSerialPort::bytesWritten, this, [this] {
        if (d->rtsByHand && d->port.bytesToWrite() == 0)
            d->rtsLower.start(static_cast<int>(
                std::ceil(static_cast<double>(d->unsentBytes + 1) * d->characterMs)));
    });
    connect(&d->rtsLower, &QTimer::timeout, this, [this] {
        if (d->rtsByHand && d->port.isOpen() && d->port.bytesToWrite() == 0) {
            d->rs485.setRts(d->port.handle(), false);
            d->unsentBytes = 0;
        }
    });
    connect(&d->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if ((e != QSerialPort::ResourceError && e != QSerialPort::ReadError &&
             e != QSerialPort::WriteError) ||
            !d->port.isOpen())
            return;
        // A read that ends with no byte after the device was reported readable is a hang-up (a
        // USB bridge unplugged, the other end of a pseudo-terminal closed), but the error it is
        // reported with is whatever an earlier call left in errno: the device's own state
        // decides, and the reason is the hang-up's, not that earlier call's.
        if (HungUp(d->port.handle())) {
            d->hungUp = true;
            Q_EMIT lost();
            return;
        }
        // A full system buffer (reported as a resource error with the system's EAGAIN text)
        // means that the device takes nothing for now, not that it has gone: the bytes stay
        // queued and go out once it takes them again, or the owner tells of the stall. Only a
        // write meets it, so with nothing queued it is no full buffer: a read gave up on the
        // port, which then hears nothing more, and that is told as a loss.
        if (d->port.errorString() == qt_error_string(EAGAIN) && d->port.bytesToWrite() > 0) {
            d->port.clearError();
            return;
        }
        // A device that has gone keeps reporting read errors in a tight loop until it is
        // closed; the owner closes it on the first one.
        Q_EMIT lost();
    });
}

SerialLine::~SerialLine() = default;

void SerialLine::setPortName(const QString &device)
{
    d->port.setPortName(device);
}

bool SerialLine::open()
{
    d->hungUp = false;
    return d->port.open(QIODevice::ReadWrite);
}

void SerialLine::openInBackground()
{
    // Qt Serial Port opens without waiting for the device (O_NONBLOCK): nothing to run aside.
    Q_EMIT opened(open());
}

bool SerialLine::isOpening() const
{
    return false;
}

void SerialLine::close()
{
    d->stopRts();
    d->port.close();
}

bool SerialLine::isOpen() const
{
    return d->port.isOpen();
}

bool SerialLine::setLineSettings(qint32 baud, Parity parity, DataBits dataBits, StopBits stopBits)
{
    static constexpr QSerialPort::Parity parities[] = {
        QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    static constexpr QSerialPort::StopBits stops[] = {
        QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
    // Flow control and the modem lines stay as the system has them (but RTS for an RS-485
    // converter when asked): the console sets neither, and pseudo-terminals refuse the
    // modem-line calls.
    const bool set = d->port.setBaudRate(baud) && d->port.setParity(parities[parity]) &&
                     d->port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                     d->port.setStopBits(stops[stopBits]);
    const int bits = 1 + dataBits + (parity == NoParity ? 0 : 1) + (stopBits == OneStop ? 1 : 2);
    d->characterMs = 1000.0 * bits / baud;
    if (set)
        d->applyRts();
    return set;
}

void SerialLine::setRtsToggle(bool on)
{
    d->rtsToggle = on;
}

SerialLine::RtsKeying SerialLine::rtsKeying() const
{
    if (!d->rtsToggle)
        return RtsKeying::Off;
    return d->driverMode  ? RtsKeying::Driver
           : d->rtsByHand ? RtsKeying::Line
                          : RtsKeying::Unavailable;
}

qint64 SerialLine::write(const char *data, qint64 size)
{
    if (d->rtsByHand) {
        d->rtsLower.stop();
        if (d->unsentBytes == 0)
            d->rs485.setRts(d->port.handle(), true);
        d->unsentBytes += size;
    }
    return d->port.write(data, size);
}

bool SerialLine::flush()
{
    return d->port.flush();
}

bool SerialLine::takeArrived()
{
    if (d->port.waitForReadyRead(0))
        return true;
    // Nothing waiting is reported as a time-out, which is no fault of the port.
    if (d->port.error() == QSerialPort::TimeoutError)
        d->port.clearError();
    return false;
}

qint64 SerialLine::bytesAvailable() const
{
    return d->port.bytesAvailable();
}

QByteArray SerialLine::read(qint64 maxSize)
{
    return d->port.read(maxSize);
}

// QIODevice::readAll on a sequential device sizes its result for a whole buffer chunk (16 KB)
// before it knows what is there, and the allocator hands that memory back and faults it in again
// on every reply; the port already holds everything that has arrived, so this takes exactly that.
QByteArray SerialLine::readAll()
{
    return d->port.read(d->port.bytesAvailable());
}

void SerialLine::setReadBufferSize(qint64 bytes)
{
    d->port.setReadBufferSize(bytes);
}

QString SerialLine::errorString() const
{
    return d->hungUp ? HungUpReason() : d->port.errorString();
}

void SerialLine::clearError()
{
    d->hungUp = false;
    d->port.clearError();
}

bool SerialLine::requestLowLatency()
{
    return d->port.isOpen() && RequestLowLatency(d->port.handle());
}

} // namespace pelx
