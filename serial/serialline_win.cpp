// SPDX-License-Identifier: MIT
// SerialLine over the Win32 communications API. The handle is opened for overlapped I/O: one
// read is always outstanding while the line is set up, and its event is watched by a
// QWinEventNotifier on the owner's thread, so bytes arrive through the event loop with no
// polling and no thread of our own. Writes are overlapped too and never block the window.
// Every call on the device goes through a table of functions (wincomm.h), so that tests can make
// the driver fail in the ways real ones do.
#include "serialline.h"

#include "portnames.h"
#include "portreason.h"
#include "wincomm.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QWinEventNotifier>

#include <algorithm>
#include <memory>
#include <mutex>

namespace pelx {

namespace {

// A read completes once this long passes between two bytes after the first one (or its buffer
// is full); it never completes without a byte. Well under the quiet time that ends a reply.
constexpr DWORD kReadIntervalMs = 5;
constexpr DWORD kDriverQueueBytes = 4096;
// A driver that ends this many reads (or writes) in a row with no byte has lost its device:
// virtual and Bluetooth ports do so once theirs has gone, and reading on would spin the event
// loop.
constexpr int kMaxEmptyCompletions = 64;
// How long closing waits for the driver to end a cancelled read or write. One it still holds is
// let go of, with its buffer, rather than waited for: the window must never freeze on a driver.
constexpr int kCancelWaitMs = 50;

const WinCommApi kSystemWinComm = {
    &::CreateFileW,     &::GetCommState,        &::SetCommState,   &::GetCommTimeouts,
    &::SetCommTimeouts, &::SetupComm,           &::PurgeComm,      &::ReadFile,
    &::WriteFile,       &::GetOverlappedResult, &::ClearCommError, &::CancelIoEx,
    &::CloseHandle,
};
const WinCommApi *g_winComm = &kSystemWinComm;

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

// Why the system would not open `port`, in words the operator can act on where there are such.
QString OpenRefusal(DWORD code, const QString &port)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return InUseReason(port); // Windows opens a COM port for one program at a time
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return MissingReason(port, AvailablePorts());
    default:
        return SystemMessage(code);
    }
}

// One overlapped read or write: its OVERLAPPED, its event and the bytes the driver fills or
// sends. They must live until the driver has ended the operation.
struct Operation
{
    Operation() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Operation() { CloseHandle(overlapped.hEvent); }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    OVERLAPPED overlapped{};
    QByteArray bytes;
    bool started = false; // handed to the driver, which has not yet told its end
};

// An open running on a thread of its own: CreateFileW may take seconds (a Bluetooth port
// connects inside it), which the window's thread must not wait for.
struct PendingOpen
{
    std::mutex mutex;
    bool ended = false;     // the system's call has returned
    bool abandoned = false; // nobody takes the handle: whoever holds it last closes it
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;
};

HANDLE OpenDevice(const WinCommApi &api, const QString &path)
{
    return api.createFile(reinterpret_cast<const wchar_t *>(path.utf16()),
                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
}

} // namespace

const WinCommApi &SystemWinComm()
{
    return kSystemWinComm;
}

const WinCommApi *UseWinComm(const WinCommApi *api)
{
    const WinCommApi *before = g_winComm;
    g_winComm = api ? api : &kSystemWinComm;
    return before;
}

struct SerialLine::Private
{
    explicit Private(SerialLine *line);

    void startRead();
    qint64 readDone(); // the bytes the completed read brought
    void startWrite();
    void writeDone();
    void fail(const QString &reason);
    void failWith(DWORD code) { fail(SystemMessage(code)); }
    // An operation that ended with no byte, or aborted: a driver aborts reads and writes after a
    // line error until ClearCommError is called (whatever fAbortOnError says), and so does one
    // whose device has gone, where ClearCommError fails too. True when the line goes on;
    // otherwise it failed. `count` counts such ends in a row.
    bool endedEmpty(int &count, bool writes);
    // Sets up the device the system opened, as open() describes; closes it when that fails.
    bool adopt(HANDLE h);
    void openEnded(const std::shared_ptr<PendingOpen> &ended);
    // Lets go of a background open: its handle, now or when the system hands it over, is closed.
    void abandonOpen();
    // Takes the end of a cancelled operation, waiting for it until `deadline` at most.
    void finish(std::unique_ptr<Operation> &op, QWinEventNotifier &notifier,
                const QDeadlineTimer &deadline);
    void shutDown();

    SerialLine *q;
    const WinCommApi &api;
    QString portName;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::shared_ptr<PendingOpen> pending; // a background open not yet taken
    quint64 opening = 0;  // counts openings, so that a late report is not taken for a later one's
    bool settled = false; // the line settings are applied, the driver purged, reading begun
    bool failed = false;  // the device failed; the loss is reported once, nothing more is started
    DCB foundState{};     // the line as the driver had it at open, restored at close
    COMMTIMEOUTS foundTimeouts{};
    QString error;
    qint64 readBufferSize = 0;
    int emptyReads = 0;
    int emptyWrites = 0;
    bool rtsToggle = false;   // asked for RTS keyed by the driver around what it sends
    bool rtsToggleOn = false; // and the driver took it

    std::unique_ptr<Operation> reading = std::make_unique<Operation>();
    QWinEventNotifier readNotifier;
    QByteArray received;

    std::unique_ptr<Operation> writing = std::make_unique<Operation>();
    QWinEventNotifier writeNotifier;
    QByteArray queued; // bytes written behind the write in flight
};

SerialLine::Private::Private(SerialLine *line) : q(line), api(*g_winComm)
{
    readNotifier.setHandle(reading->overlapped.hEvent);
    writeNotifier.setHandle(writing->overlapped.hEvent);
    readNotifier.setEnabled(false);
    writeNotifier.setEnabled(false);
}

void SerialLine::Private::startRead()
{
    if (!settled || failed || reading->started || handle == INVALID_HANDLE_VALUE)
        return;
    qint64 room = qint64(kDriverQueueBytes);
    if (readBufferSize > 0)
        room = std::min(room, readBufferSize - received.size());
    if (room <= 0)
        return; // resumed by read() once the owner has taken bytes
    reading->bytes.resize(qsizetype(room));
    // Manual-reset events: the notifier sees a completion until the next operation resets it.
    ResetEvent(reading->overlapped.hEvent);
    if (!api.readFile(handle, reading->bytes.data(), DWORD(room), nullptr, &reading->overlapped)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) {
            failWith(code); // never started: nothing to wait for at close
            return;
        }
    }
    reading->started = true;
    readNotifier.setEnabled(true);
}

qint64 SerialLine::Private::readDone()
{
    if (!reading->started)
        return 0;
    if (failed) { // taken at close; the loss is being reported
        readNotifier.setEnabled(false);
        return 0;
    }
    DWORD n = 0;
    if (!api.getOverlappedResult(handle, &reading->overlapped, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return 0; // not ended yet; the notifier tells when it is
        reading->started = false;
        readNotifier.setEnabled(false);
        // A pulled adapter ends the read with ERROR_OPERATION_ABORTED, ERROR_BAD_COMMAND,
        // ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE or ERROR_DEVICE_REMOVED, depending on its
        // driver. An abort can also be a line error of a driver that aborts whatever
        // fAbortOnError says: ClearCommError tells the two apart.
        if (code != ERROR_OPERATION_ABORTED)
            failWith(code);
        else if (endedEmpty(emptyReads, false))
            startRead();
        return 0;
    }
    reading->started = false;
    readNotifier.setEnabled(false);
    if (n == 0) {
        // A read ends only after a byte, so an empty one is unusual: a device that no longer
        // answers the driver has gone, and so has one whose driver keeps ending reads empty.
        if (!endedEmpty(emptyReads, false))
            return 0;
    } else {
        emptyReads = 0;
        received.append(reading->bytes.constData(), qsizetype(n));
        // The owner may read, or close the line, in answer; the next read starts after that.
        Q_EMIT q->readyRead();
    }
    startRead();
    return qint64(n);
}

void SerialLine::Private::startWrite()
{
    if (!settled || failed || writing->started || queued.isEmpty() ||
        handle == INVALID_HANDLE_VALUE)
        return;
    writing->bytes.swap(queued);
    queued.clear();
    ResetEvent(writing->overlapped.hEvent);
    if (!api.writeFile(handle, writing->bytes.constData(), DWORD(writing->bytes.size()), nullptr,
                       &writing->overlapped)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) {
            // Never started: its bytes are not sent and there is nothing to wait for at close.
            writing->bytes.clear();
            failWith(code);
            return;
        }
    }
    writing->started = true;
    writeNotifier.setEnabled(true);
}

void SerialLine::Private::writeDone()
{
    if (!writing->started)
        return;
    if (failed) {
        writeNotifier.setEnabled(false);
        return;
    }
    DWORD n = 0;
    if (!api.getOverlappedResult(handle, &writing->overlapped, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        writing->started = false;
        writeNotifier.setEnabled(false);
        if (code != ERROR_OPERATION_ABORTED) {
            failWith(code);
            return;
        }
        // An aborted write still counts what it sent; only the rest goes again, so that no frame
        // reaches the board twice (a second Run would move the distance again).
        const qsizetype sent = std::min(qsizetype(n), writing->bytes.size());
        queued.prepend(writing->bytes.mid(sent));
        writing->bytes.clear();
        if (sent > 0)
            Q_EMIT q->bytesWritten(sent);
        if (endedEmpty(emptyWrites, true))
            startWrite();
        return;
    }
    writing->started = false;
    writeNotifier.setEnabled(false);
    const qsizetype sent = std::min(qsizetype(n), writing->bytes.size());
    // With no write timeouts set, only an ending device stops short; the rest goes again.
    if (sent < writing->bytes.size())
        queued.prepend(writing->bytes.mid(sent));
    writing->bytes.clear();
    if (sent == 0) {
        if (++emptyWrites >= kMaxEmptyCompletions) {
            fail(EmptyCompletionsReason(emptyWrites, true));
            return;
        }
    } else {
        emptyWrites = 0;
        Q_EMIT q->bytesWritten(sent);
    }
    startWrite();
}

bool SerialLine::Private::endedEmpty(int &count, bool writes)
{
    DWORD errors = 0;
    if (!api.clearCommError(handle, &errors, nullptr)) {
        failWith(GetLastError());
        return false;
    }
    // A driver that ends every operation so, anew, has lost its device all the same.
    if (++count >= kMaxEmptyCompletions) {
        fail(EmptyCompletionsReason(count, writes));
        return false;
    }
    return true;
}

void SerialLine::Private::fail(const QString &reason)
{
    if (failed)
        return;
    failed = true;
    error = reason;
    // Told on the next turn of the event loop, never from inside a call of the owner's, which
    // closes the line in answer.
    const quint64 failedOpening = opening;
    QMetaObject::invokeMethod(
        q,
        [this, failedOpening] {
            if (handle != INVALID_HANDLE_VALUE && opening == failedOpening)
                Q_EMIT q->lost();
        },
        Qt::QueuedConnection);
}

void SerialLine::Private::finish(std::unique_ptr<Operation> &op, QWinEventNotifier &notifier,
                                 const QDeadlineTimer &deadline)
{
    notifier.setEnabled(false);
    if (!op->started)
        return; // never handed to the driver, or already ended: nothing to wait for
    DWORD n = 0;
    const auto left = DWORD(std::max<qint64>(deadline.remainingTime(), 0));
    if (WaitForSingleObject(op->overlapped.hEvent, left) == WAIT_OBJECT_0 &&
        (api.getOverlappedResult(handle, &op->overlapped, &n, FALSE) ||
         GetLastError() != ERROR_IO_INCOMPLETE)) {
        op->started = false;
        return;
    }
    // The driver holds on to it: its OVERLAPPED and buffer stay allocated for good (the driver
    // may still write into them), and the line goes on with fresh ones.
    notifier.setHandle(nullptr);
    static_cast<void>(op.release());
    op = std::make_unique<Operation>();
    notifier.setHandle(op->overlapped.hEvent);
    notifier.setEnabled(false);
}

void SerialLine::Private::shutDown()
{
    readNotifier.setEnabled(false);
    writeNotifier.setEnabled(false);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    if (reading->started || writing->started)
        api.cancelIoEx(handle, nullptr);
    // One short wait for both: the window must never freeze on a driver.
    const QDeadlineTimer deadline(kCancelWaitMs);
    finish(reading, readNotifier, deadline);
    finish(writing, writeNotifier, deadline);
    // The line as it was found, for the next program (a device that has gone refuses; so be it).
    api.setCommTimeouts(handle, &foundTimeouts);
    api.setCommState(handle, &foundState);
    api.closeHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    settled = false;
    failed = false;
    emptyReads = emptyWrites = 0;
    writing->bytes.clear();
    queued.clear();
    received.clear();
}

SerialLine::SerialLine(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    connect(&d->readNotifier, &QWinEventNotifier::activated, this, [this] { d->readDone(); });
    connect(&d->writeNotifier, &QWinEventNotifier::activated, this, [this] { d->writeDone(); });
}

SerialLine::~SerialLine()
{
    d->abandonOpen();
    d->shutDown();
    d->readNotifier.setHandle(nullptr);
    d->writeNotifier.setHandle(nullptr);
}

void SerialLine::setPortName(const QString &device)
{
    d->portName = device;
}

bool SerialLine::open()
{
    if (isOpen())
        return true;
    d->abandonOpen();
    const HANDLE h = OpenDevice(d->api, SystemLocationOf(d->portName));
    if (h == INVALID_HANDLE_VALUE) {
        d->error = OpenRefusal(GetLastError(), DeviceNamed(d->portName));
        return false;
    }
    return d->adopt(h);
}

void SerialLine::openInBackground()
{
    if (isOpen()) {
        Q_EMIT opened(true);
        return;
    }
    if (d->pending)
        return; // under way
    auto pending = std::make_shared<PendingOpen>();
    d->pending = pending;
    const WinCommApi &api = d->api;
    QThread *thread = QThread::create([&api, pending, path = SystemLocationOf(d->portName)] {
        const HANDLE h = OpenDevice(api, path);
        const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        const std::lock_guard lock(pending->mutex);
        if (pending->abandoned) {
            if (h != INVALID_HANDLE_VALUE)
                api.closeHandle(h);
            return;
        }
        pending->ended = true;
        pending->handle = h;
        pending->error = error;
    });
    connect(thread, &QThread::finished, this, [this, pending] { d->openEnded(pending); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

bool SerialLine::isOpening() const
{
    return d->pending != nullptr;
}

void SerialLine::Private::openEnded(const std::shared_ptr<PendingOpen> &ended)
{
    if (ended != pending)
        return; // let go of meanwhile
    pending.reset();
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    {
        const std::lock_guard lock(ended->mutex);
        h = std::exchange(ended->handle, INVALID_HANDLE_VALUE);
        code = ended->error;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = OpenRefusal(code, DeviceNamed(portName));
        Q_EMIT q->opened(false);
        return;
    }
    Q_EMIT q->opened(adopt(h));
}

void SerialLine::Private::abandonOpen()
{
    if (!pending)
        return;
    {
        const std::lock_guard lock(pending->mutex);
        pending->abandoned = true;
        if (pending->handle != INVALID_HANDLE_VALUE)
            api.closeHandle(std::exchange(pending->handle, INVALID_HANDLE_VALUE));
    }
    pending.reset();
}

bool SerialLine::Private::adopt(HANDLE h)
{
    DCB found{};
    found.DCBlength = sizeof(found);
    COMMTIMEOUTS timeoutsFound{};
    if (!api.getCommState(h, &found) || !api.getCommTimeouts(h, &timeoutsFound)) {
        error = SystemMessage(GetLastError());
        api.closeHandle(h);
        return false;
    }
    // The driver's queue sizes are only a wish: some drivers refuse any, and work without.
    api.setupComm(h, kDriverQueueBytes, kDriverQueueBytes);
    // A read completes on the first pause after at least one byte; writes never time out.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    if (!api.setCommTimeouts(h, &timeouts)) {
        error = SystemMessage(GetLastError());
        api.setCommTimeouts(h, &timeoutsFound);
        api.closeHandle(h);
        return false;
    }
    handle = h;
    foundState = found;
    foundTimeouts = timeoutsFound;
    ++opening;
    settled = false;
    failed = false;
    error.clear();
    // Reading begins once the line settings are in place (setLineSettings).
    return true;
}

void SerialLine::close()
{
    d->abandonOpen();
    d->shutDown();
}

bool SerialLine::isOpen() const
{
    return d->handle != INVALID_HANDLE_VALUE;
}

bool SerialLine::setLineSettings(qint32 baud, Parity parity, DataBits dataBits, StopBits stopBits)
{
    if (!isOpen()) {
        d->error = QStringLiteral("the port is not open");
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!d->api.getCommState(d->handle, &dcb)) {
        d->error = SystemMessage(GetLastError());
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
    // No flow control in either direction, and line errors neither stop reads nor change bytes.
    // DTR and RTS, with their modes, stay exactly as the driver holds them (RTS but for the
    // toggle below, when asked for): an RS-485 adapter may switch its direction by RTS
    // "toggle" already, and the console sets no modem lines.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // An RS-485 converter switched by RTS: the driver raises RTS while it sends. A driver that
    // refuses the mode leaves RTS as it was and the line works without.
    dcb.fRtsControl = d->rtsToggle ? RTS_CONTROL_TOGGLE : d->foundState.fRtsControl;
    d->rtsToggleOn = d->rtsToggle && d->api.setCommState(d->handle, &dcb);
    if (!d->rtsToggleOn) {
        dcb.fRtsControl = d->foundState.fRtsControl;
        if (!d->api.setCommState(d->handle, &dcb)) {
            d->error = SystemMessage(GetLastError());
            return false;
        }
    }
    if (!d->settled) {
        // Bytes that the driver still holds from the program before are no answer to this one.
        // A driver that cannot purge has nothing to purge worth failing for.
        d->api.purgeComm(d->handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
        d->settled = true;
        d->startRead();
        d->startWrite();
    }
    return !d->failed;
}

qint64 SerialLine::write(const char *data, qint64 size)
{
    if (!isOpen()) {
        d->error = QStringLiteral("the port is not open");
        return -1;
    }
    if (d->failed)
        return -1;
    d->queued.append(data, qsizetype(size));
    d->startWrite();
    return d->failed ? -1 : size;
}

bool SerialLine::flush()
{
    // write() hands bytes to the system at once; only bytes behind a write in flight wait, and
    // they follow as soon as it completes.
    return isOpen() && !d->failed;
}

bool SerialLine::takeArrived()
{
    // Bytes the driver holds reach the program with the completion of the read in flight (at
    // most kReadIntervalMs after the last of them); a read that has completed is taken now
    // rather than on the notifier's turn of the event loop.
    if (!d->reading->started || WaitForSingleObject(d->reading->overlapped.hEvent, 0) != WAIT_OBJECT_0)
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

void SerialLine::setRtsToggle(bool on)
{
    d->rtsToggle = on;
}

SerialLine::RtsKeying SerialLine::rtsKeying() const
{
    if (!d->rtsToggle)
        return RtsKeying::Off;
    return d->rtsToggleOn ? RtsKeying::Driver : RtsKeying::Unavailable;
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
