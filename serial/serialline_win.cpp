// SPDX-License-Identifier: MIT
// SerialLine over the Win32 communications API. The handle is opened for overlapped I/O: one
// read is always outstanding while the line is open, and its event is watched by a
// QWinEventNotifier on the owner's thread, so bytes arrive through the event loop with no
// polling and no thread of our own. Writes are overlapped too and never block the window.
#include "serialline.h"

#include "portlisting.h"

#include <QWinEventNotifier>

#include <algorithm>
#include <array>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pelx {

namespace {

// A read completes once this long passes between two bytes after the first one (or its buffer
// is full); it never completes without a byte. Well under the quiet time that ends a reply.
constexpr DWORD kReadIntervalMs = 5;
constexpr DWORD kDriverQueueBytes = 4096;

QString SystemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed()
                        : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return message;
}

// "COM3" as the device name that opens it: COM10 and above open only through "\\.\".
QString DevicePath(const QString &name)
{
    if (name.startsWith(QStringLiteral("\\\\.\\")) || name.startsWith(QStringLiteral("//./")))
        return name;
    return QStringLiteral("\\\\.\\") + name;
}

int ComNumber(const QString &name)
{
    return name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) ? name.mid(3).toInt() : 0;
}

} // namespace

QList<PortListing> AvailablePorts()
{
    // Every serial port driver enters its ports here: the value name is the kernel device
    // ("\Device\Serial0", "\Device\VCP0"), the value the COM name.
    QList<PortListing> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        std::array<wchar_t, 256> name{};
        std::array<wchar_t, 256> data{};
        DWORD nameLength = DWORD(name.size());
        DWORD dataBytes = DWORD(data.size() * sizeof(wchar_t)) - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE *>(data.data()), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString com = QString::fromWCharArray(data.data()).trimmed();
        if (!com.isEmpty())
            ports.append({com, DevicePath(com), QString::fromWCharArray(name.data(), nameLength),
                          {}});
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const PortListing &a, const PortListing &b) {
        const int na = ComNumber(a.portName), nb = ComNumber(b.portName);
        return na != nb ? na < nb : a.portName < b.portName;
    });
    return ports;
}

struct SerialLine::Private
{
    explicit Private(SerialLine *line) : q(line) {}

    void startRead();
    qint64 readDone(); // the bytes the completed read brought
    void startWrite();
    void writeDone();
    void fail(DWORD code);
    void shutDown();

    SerialLine *q;
    QString portName;
    HANDLE handle = INVALID_HANDLE_VALUE;
    QString error;
    qint64 readBufferSize = 0;

    OVERLAPPED readOverlapped{};
    QWinEventNotifier readNotifier;
    bool reading = false;
    std::array<char, kDriverQueueBytes> chunk{};
    QByteArray received;

    OVERLAPPED writeOverlapped{};
    QWinEventNotifier writeNotifier;
    QByteArray writing; // the bytes of the write in flight; they must live until it completes
    QByteArray queued;  // bytes written since
};

void SerialLine::Private::startRead()
{
    if (reading || handle == INVALID_HANDLE_VALUE)
        return;
    qint64 room = qint64(chunk.size());
    if (readBufferSize > 0)
        room = std::min(room, readBufferSize - received.size());
    if (room <= 0)
        return; // resumed by read() once the owner has taken bytes
    // ReadFile resets the event; it is set again when the read completes, at once or later.
    if (!ReadFile(handle, chunk.data(), DWORD(room), nullptr, &readOverlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        fail(GetLastError());
        return;
    }
    reading = true;
    readNotifier.setEnabled(true);
}

qint64 SerialLine::Private::readDone()
{
    if (!reading)
        return 0;
    reading = false;
    readNotifier.setEnabled(false);
    DWORD n = 0;
    if (!GetOverlappedResult(handle, &readOverlapped, &n, FALSE)) {
        // A pulled adapter ends the read with ERROR_OPERATION_ABORTED, ERROR_BAD_COMMAND,
        // ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE or ERROR_DEVICE_REMOVED, depending on its
        // driver; a line error does not end reads, as fAbortOnError is off.
        fail(GetLastError());
        return 0;
    }
    if (n == 0) {
        // A read ends only after a byte, so an empty one is unusual: if the device no longer
        // answers, it has gone, and reading on would spin.
        DWORD errors = 0;
        if (!ClearCommError(handle, &errors, nullptr)) {
            fail(GetLastError());
            return 0;
        }
    }
    received.append(chunk.data(), qsizetype(n));
    // The owner may read, or close the line, in answer; the next read starts after that.
    if (n > 0)
        Q_EMIT q->readyRead();
    startRead();
    return qint64(n);
}

void SerialLine::Private::startWrite()
{
    if (!writing.isEmpty() || queued.isEmpty() || handle == INVALID_HANDLE_VALUE)
        return;
    writing.swap(queued);
    if (!WriteFile(handle, writing.constData(), DWORD(writing.size()), nullptr, &writeOverlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        fail(GetLastError());
        return;
    }
    writeNotifier.setEnabled(true);
}

void SerialLine::Private::writeDone()
{
    if (writing.isEmpty())
        return;
    writeNotifier.setEnabled(false);
    DWORD n = 0;
    if (!GetOverlappedResult(handle, &writeOverlapped, &n, FALSE)) {
        fail(GetLastError());
        return;
    }
    if (n < DWORD(writing.size())) // with no write timeouts set, only an ended device stops short
        queued.prepend(writing.mid(n));
    writing.clear();
    if (n > 0)
        Q_EMIT q->bytesWritten(n);
    startWrite();
}

void SerialLine::Private::fail(DWORD code)
{
    error = SystemMessage(code);
    // The owner closes the line in answer; nothing here is touched afterwards.
    Q_EMIT q->lost();
}

void SerialLine::Private::shutDown()
{
    readNotifier.setEnabled(false);
    writeNotifier.setEnabled(false);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // The buffers of reads and writes in flight must outlive them: cancel and wait for both.
    CancelIoEx(handle, nullptr);
    DWORD n = 0;
    if (reading)
        GetOverlappedResult(handle, &readOverlapped, &n, TRUE);
    if (!writing.isEmpty())
        GetOverlappedResult(handle, &writeOverlapped, &n, TRUE);
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    reading = false;
    writing.clear();
    queued.clear();
    received.clear();
}

SerialLine::SerialLine(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    // Manual-reset events: the notifier sees a completion until the next operation resets it.
    d->readOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    d->writeOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    d->readNotifier.setHandle(d->readOverlapped.hEvent);
    d->writeNotifier.setHandle(d->writeOverlapped.hEvent);
    d->readNotifier.setEnabled(false);
    d->writeNotifier.setEnabled(false);
    connect(&d->readNotifier, &QWinEventNotifier::activated, this, [this] { d->readDone(); });
    connect(&d->writeNotifier, &QWinEventNotifier::activated, this, [this] { d->writeDone(); });
}

SerialLine::~SerialLine()
{
    d->shutDown();
    d->readNotifier.setHandle(nullptr);
    d->writeNotifier.setHandle(nullptr);
    CloseHandle(d->readOverlapped.hEvent);
    CloseHandle(d->writeOverlapped.hEvent);
}

void SerialLine::setPortName(const QString &device)
{
    d->portName = device;
}

bool SerialLine::open()
{
    if (isOpen())
        return true;
    const QString path = DevicePath(d->portName);
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()),
                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        d->error = SystemMessage(GetLastError());
        return false;
    }
    // A read completes on the first pause after at least one byte; writes never time out.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    if (!SetupComm(h, kDriverQueueBytes, kDriverQueueBytes) || !SetCommTimeouts(h, &timeouts)) {
        d->error = SystemMessage(GetLastError());
        CloseHandle(h);
        return false;
    }
    d->handle = h;
    d->error.clear();
    d->startRead();
    return isOpen();
}

void SerialLine::close()
{
    d->shutDown();
}

bool SerialLine::isOpen() const
{
    return d->handle != INVALID_HANDLE_VALUE;
}

bool SerialLine::setLineSettings(qint32 baud, Parity parity, DataBits dataBits, StopBits stopBits)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!isOpen() || !GetCommState(d->handle, &dcb)) {
        d->error =
            isOpen() ? SystemMessage(GetLastError()) : QStringLiteral("the port is not open");
        return false;
    }
    static constexpr BYTE parities[] = {NOPARITY, EVENPARITY, ODDPARITY, MARKPARITY, SPACEPARITY};
    static constexpr BYTE stops[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    dcb.BaudRate = DWORD(baud);
    dcb.ByteSize = BYTE(dataBits);
    dcb.Parity = parities[parity];
    dcb.StopBits = stops[stopBits];
    dcb.fBinary = TRUE;
    dcb.fParity = parity != NoParity;
    // No flow control in either direction; DTR and RTS stay on as the driver holds them, unless
    // the driver had them in handshake mode, and line errors neither stop reads nor change bytes.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(d->handle, &dcb)) {
        d->error = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

qint64 SerialLine::write(const char *data, qint64 size)
{
    if (!isOpen()) {
        d->error = QStringLiteral("the port is not open");
        return -1;
    }
    d->queued.append(data, qsizetype(size));
    d->startWrite();
    return isOpen() ? size : -1;
}

bool SerialLine::flush()
{
    // write() hands bytes to the system at once; only bytes behind a write in flight wait, and
    // they follow as soon as it completes.
    return isOpen();
}

bool SerialLine::takeArrived()
{
    // Bytes the driver holds reach the program with the completion of the read in flight (at
    // most kReadIntervalMs after the last of them); a read that has completed is taken now
    // rather than on the notifier's turn of the event loop.
    if (!d->reading || !HasOverlappedIoCompleted(&d->readOverlapped))
        return false;
    return d->readDone() > 0;
}

qint64 SerialLine::bytesAvailable() const
{
    return d->received.size();
}

QByteArray SerialLine::read(qint64 maxSize)
{
    QByteArray bytes = d->received.left(qsizetype(maxSize));
    d->received.remove(0, bytes.size());
    d->startRead();
    return bytes;
}

QByteArray SerialLine::readAll()
{
    QByteArray bytes;
    bytes.swap(d->received);
    d->startRead();
    return bytes;
}

void SerialLine::setReadBufferSize(qint64 bytes)
{
    d->readBufferSize = std::max<qint64>(bytes, 0);
    d->startRead();
}

QString SerialLine::errorString() const
{
    return d->error;
}

void SerialLine::clearError()
{
    d->error.clear();
}

bool SerialLine::requestLowLatency()
{
    // The communications API has no such request; a bridge's latency is a setting of its
    // driver (Device Manager, the port's advanced properties).
    return false;
}

} // namespace pelx
