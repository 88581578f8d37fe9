// SPDX-License-Identifier: MIT
// The Windows serial line against a driver that fails as real ones do and Wine's cannot: every
// Win32 call of the line goes through a fake table (wincomm.h) that can fail any call at once or
// later, end reads with no byte, end writes short, report the errors that pulled adapters give,
// and never signal an event. Each fault must end in one loss with a reason (or a refused open),
// a close that waits for nothing that never started and for nothing longer than a moment,
// every byte received before it in the log, and a reconnect that works.

#include "connect.h"
#include "consolewindow.h"
#include "hints.h"
#include "mscomm.h"
#include "portreason.h"
#include "serialline.h"
#include "wincomm.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 5000;

enum class Call : std::uint8_t {
    CreateFile, GetCommState, SetCommState, GetCommTimeouts, SetCommTimeouts, SetupComm,
    PurgeComm, ReadFile, WriteFile, GetOverlappedResult, ClearCommError, CancelIoEx, CloseHandle,
};

const char *NameOf(Call c)
{
    static const char *const names[] = {
        "CreateFileW", "GetCommState",        "SetCommState",   "GetCommTimeouts", "SetCommTimeouts",
        "SetupComm",   "PurgeComm",           "ReadFile",       "WriteFile",
        "GetOverlappedResult", "ClearCommError", "CancelIoEx", "CloseHandle"};
    return names[static_cast<int>(c)];
}

// A COM port driver with one device, scripted by the test. Its calls have the Win32 functions'
// own types, so they stand in the line's table as they are.
class FakeDriver
{
public:
    FakeDriver()
    {
        current = this;
        original.DCBlength = sizeof(DCB);
        original.BaudRate = 19200;
        original.ByteSize = 7;
        original.Parity = EVENPARITY;
        original.fBinary = TRUE;
        original.fOutX = TRUE; // flow control that the line must switch off
        original.fDtrControl = DTR_CONTROL_DISABLE;
        original.fRtsControl = RTS_CONTROL_TOGGLE; // an RS-485 adapter switching direction
        state = original;
        originalTimeouts.ReadIntervalTimeout = MAXDWORD;
        originalTimeouts.ReadTotalTimeoutConstant = 250;
        timeouts = originalTimeouts;
    }
    ~FakeDriver() { current = nullptr; }

    static const WinCommApi table;
    static FakeDriver *current;

    // The script. The call fails with `code` once `succeed` more calls of it have gone well, and
    // every time after.
    struct Failure
    {
        DWORD code;
        int succeed;
    };
    std::map<Call, Failure> failures;
    bool emptyReads = false;   // every read ends at once with no byte
    DWORD writeLimit = MAXDWORD; // a write ends after at most this many bytes
    bool writesPend = false;   // writes stay pending until the device vanishes
    bool neverSignal = false;  // nothing started ends, cancelled or not
    bool exclusive = true;     // a second open is refused, as Windows does
    bool refusesToggle = false; // SetCommState refuses RTS_CONTROL_TOGGLE, as some bridges do

    // The device's side.
    QByteArray input; // bytes the driver holds, not yet read
    QByteArray sent;  // bytes that went out on the line
    DCB original{}, state{};
    COMMTIMEOUTS originalTimeouts{}, timeouts{};
    QStringList calls;
    QStringList paths;      // what CreateFileW was asked to open
    QStringList violations; // waits that could freeze the window
    std::atomic<int> openHandles = 0; // the open may run on a thread of its own
    // When set, CreateFileW holds until the test releases it, as a Bluetooth port's does while
    // it connects.
    QSemaphore *openGate = nullptr;

    // Bytes arrive: a pending read ends with them.
    void feed(const QByteArray &bytes)
    {
        input += bytes;
        for (Op &op : ops) {
            if (!op.write && !op.ended)
                endRead(op);
        }
    }
    // What is pending of one kind ends with ERROR_OPERATION_ABORTED, as after a line error, a
    // write after its first `wentOut` bytes, and the driver goes on once ClearCommError has been
    // called.
    void abort(bool writes, DWORD wentOut = 0)
    {
        for (Op &op : ops) {
            if (op.write == writes && !op.ended) {
                const DWORD n = writes ? std::min(wentOut, op.size) : 0;
                sent.append(op.written.left(qsizetype(n)));
                end(op, n, ERROR_OPERATION_ABORTED);
            }
        }
    }
    // The device goes away: whatever is pending ends with `code`, and so does every new call.
    void vanish(DWORD code)
    {
        for (Op &op : ops) {
            if (!op.ended)
                end(op, 0, code);
        }
        for (Call c : {Call::ReadFile, Call::WriteFile, Call::ClearCommError, Call::PurgeComm,
                       Call::SetCommState, Call::GetCommState, Call::SetCommTimeouts})
            failures[c] = {code, 0};
    }
    qsizetype pending() const
    {
        return std::count_if(ops.begin(), ops.end(), [](const Op &op) { return !op.ended; });
    }

private:
    struct Op
    {
        OVERLAPPED *overlapped;
        char *buffer; // a read's; a write's bytes are in `written`
        DWORD size;
        bool write;
        bool ended = false;
        DWORD bytes = 0;
        DWORD code = 0;
        QByteArray written = {};
    };
    std::vector<Op> ops;
    static inline const HANDLE kHandle = reinterpret_cast<HANDLE>(quintptr(0xC0DE));

    // Records the call; false (with the error set) when the script fails it.
    bool pass(Call c)
    {
        calls << QString::fromLatin1(NameOf(c));
        const auto f = failures.find(c);
        if (f == failures.end())
            return true;
        if (f->second.succeed > 0) {
            --f->second.succeed;
            return true;
        }
        SetLastError(f->second.code);
        return false;
    }
    void end(Op &op, DWORD bytes, DWORD code)
    {
        op.ended = true;
        op.bytes = bytes;
        op.code = code;
        if (!neverSignal)
            SetEvent(op.overlapped->hEvent);
    }
    void endRead(Op &op)
    {
        if (neverSignal)
            return;
        if (emptyReads) {
            end(op, 0, 0);
            return;
        }
        if (input.isEmpty())
            return;
        const DWORD n = std::min(op.size, DWORD(input.size()));
        std::memcpy(op.buffer, input.constData(), n);
        input.remove(0, qsizetype(n));
        end(op, n, 0);
    }
    Op *find(OVERLAPPED *o)
    {
        const auto it = std::find_if(ops.begin(), ops.end(),
                                     [&](const Op &op) { return op.overlapped == o; });
        return it == ops.end() ? nullptr : &*it;
    }
    BOOL startOp(Op op)
    {
        ops.push_back(op);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }

public:
    static HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                     DWORD, HANDLE)
    {
        FakeDriver &f = *current;
        if (f.openGate)
            f.openGate->acquire();
        f.paths << QString::fromWCharArray(path);
        if (!f.pass(Call::CreateFile))
            return INVALID_HANDLE_VALUE;
        if (f.exclusive && f.openHandles > 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        ++f.openHandles;
        return kHandle;
    }
    static BOOL WINAPI GetCommState(HANDLE, LPDCB dcb)
    {
        if (!current->pass(Call::GetCommState))
            return FALSE;
        *dcb = current->state;
        return TRUE;
    }
    static BOOL WINAPI SetCommState(HANDLE, LPDCB dcb)
    {
        if (!current->pass(Call::SetCommState))
            return FALSE;
        if (current->refusesToggle && dcb->fRtsControl == RTS_CONTROL_TOGGLE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        current->state = *dcb;
        return TRUE;
    }
    static BOOL WINAPI GetCommTimeouts(HANDLE, LPCOMMTIMEOUTS t)
    {
        if (!current->pass(Call::GetCommTimeouts))
            return FALSE;
        *t = current->timeouts;
        return TRUE;
    }
    static BOOL WINAPI SetCommTimeouts(HANDLE, LPCOMMTIMEOUTS t)
    {
        if (!current->pass(Call::SetCommTimeouts))
            return FALSE;
        current->timeouts = *t;
        return TRUE;
    }
    static BOOL WINAPI SetupComm(HANDLE, DWORD, DWORD) { return current->pass(Call::SetupComm); }
    static BOOL WINAPI PurgeComm(HANDLE, DWORD flags)
    {
        if (!current->pass(Call::PurgeComm))
            return FALSE;
        if (flags & PURGE_RXCLEAR)
            current->input.clear();
        return TRUE;
    }
    static BOOL WINAPI ReadFile(HANDLE, LPVOID buffer, DWORD size, LPDWORD, LPOVERLAPPED o)
    {
        FakeDriver &f = *current;
        if (!f.pass(Call::ReadFile))
            return FALSE;
        const BOOL r = f.startOp({o, static_cast<char *>(buffer), size, false});
        f.endRead(f.ops.back());
        return r;
    }
    static BOOL WINAPI WriteFile(HANDLE, LPCVOID buffer, DWORD size, LPDWORD, LPOVERLAPPED o)
    {
        FakeDriver &f = *current;
        if (!f.pass(Call::WriteFile))
            return FALSE;
        const BOOL r = f.startOp({o, nullptr, size, true, false, 0, 0,
                                  QByteArray(static_cast<const char *>(buffer), qsizetype(size))});
        if (!f.writesPend && !f.neverSignal) {
            const DWORD n = std::min(size, f.writeLimit);
            f.sent.append(static_cast<const char *>(buffer), qsizetype(n));
            f.end(f.ops.back(), n, 0);
        }
        return r;
    }
    static BOOL WINAPI GetOverlappedResult(HANDLE, LPOVERLAPPED o, LPDWORD n, BOOL wait)
    {
        FakeDriver &f = *current;
        Op *op = f.find(o);
        if (!op) {
            f.violations << QStringLiteral("a wait for an operation never started");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!op->ended) {
            if (wait) // would block the window until the driver ends it, if ever
                f.violations << QStringLiteral("a blocking wait for a pending operation");
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        const Op done = *op;
        f.ops.erase(f.ops.begin() + (op - f.ops.data()));
        if (!f.pass(Call::GetOverlappedResult))
            return FALSE;
        // The count is given for an operation that failed too, as Windows gives it.
        *n = done.bytes;
        if (done.code) {
            SetLastError(done.code);
            return FALSE;
        }
        return TRUE;
    }
    static BOOL WINAPI ClearCommError(HANDLE, LPDWORD errors, LPCOMSTAT)
    {
        if (!current->pass(Call::ClearCommError))
            return FALSE;
        *errors = 0;
        return TRUE;
    }
    static BOOL WINAPI CancelIoEx(HANDLE, LPOVERLAPPED)
    {
        FakeDriver &f = *current;
        if (!f.pass(Call::CancelIoEx))
            return FALSE;
        for (Op &op : f.ops) {
            if (!op.ended)
                f.end(op, 0, ERROR_OPERATION_ABORTED);
        }
        return TRUE;
    }
    static BOOL WINAPI CloseHandle(HANDLE)
    {
        FakeDriver &f = *current;
        // Whatever the line let go of stays with the driver; the handle is gone either way.
        f.ops.clear();
        --f.openHandles;
        return f.pass(Call::CloseHandle);
    }
};

FakeDriver *FakeDriver::current = nullptr;
const WinCommApi FakeDriver::table = {
    &FakeDriver::CreateFileW,     &FakeDriver::GetCommState,        &FakeDriver::SetCommState,
    &FakeDriver::GetCommTimeouts, &FakeDriver::SetCommTimeouts,     &FakeDriver::SetupComm,
    &FakeDriver::PurgeComm,       &FakeDriver::ReadFile,            &FakeDriver::WriteFile,
    &FakeDriver::GetOverlappedResult, &FakeDriver::ClearCommError, &FakeDriver::CancelIoEx,
    &FakeDriver::CloseHandle,
};

// The longest time the window's thread went without turning its event loop, from a timer that
// asks to run every millisecond.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start(1);
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// MSComm on the fake driver, with the window's receive path in miniature: each receive event
// appends what Input hands over to the log.
struct Rig
{
    FakeDriver driver;
    const WinCommApi *before = UseWinComm(&FakeDriver::table);
    MSComm comm;
    QByteArray log;
    QSignalSpy lost{&comm, &MSComm::portLost};

    Rig()
    {
        UseWinComm(before);
        comm.setRThreshold(7);
        QObject::connect(&comm, &MSComm::OnComm, [this] {
            if (comm.CommEvent() == MSComm::kEvReceive)
                log += comm.Input();
        });
    }
    ConnectResult connect(const QString &port = QStringLiteral("COM3"))
    {
        return Connect(comm, port);
    }
    bool send(const QByteArray &frame)
    {
        return comm.Output({reinterpret_cast<const std::uint8_t *>(frame.constData()),
                            std::size_t(frame.size())});
    }
};

const QByteArray kReply1 = QByteArray::fromHex("ffef0103010000b400");
const QByteArray kReply2 = QByteArray::fromHex("ffef010302000100ff");
const QByteArray kFrame = QByteArray::fromHex("ffaa0103034006000000f6");

qint64 g_longestMs = 0; // over every row, for the summary

} // namespace

Q_DECLARE_METATYPE(Call)

class tst_WinLineFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faultEndsInOneLossAndReconnects_data();
    void faultEndsInOneLossAndReconnects();
    void lineSetUpInOrderAndLeftAsFound();
    void typedNamesOpenTheirPort_data();
    void typedNamesOpenTheirPort();
    void secondConsoleIsToldThePortIsInUse();
    void rtsToggleAskedOfTheDriver_data();
    void rtsToggleAskedOfTheDriver();
    void openRunsOffTheWindowsThread();
    void droppedOpenClosesItsHandle_data();
    void droppedOpenClosesItsHandle();
    void windowTellsItIsOpening();
    void cleanupTestCase();
};

enum class When : std::uint8_t {
    AtOpen,        // the open itself meets the fault, and is refused
    Running,       // the fault meets the open line once a reply has come and a frame is sent
    VanishReading, // the device goes while a read is pending
    VanishWriting, // the device goes while a write is pending
    Silent,        // nothing fails: the line must simply go on (advisory calls, short writes)
    Closing,       // nothing ends; the operator closes the port
};
Q_DECLARE_METATYPE(When)

void tst_WinLineFaults::faultEndsInOneLossAndReconnects_data()
{
    QTest::addColumn<When>("when");
    QTest::addColumn<Call>("call");  // the call that fails (with `code`) ...
    QTest::addColumn<int>("succeed"); // ... after this many of it went well
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("setup"); // emptyReads, short, emptyWrites, neverSignal
    QTest::addColumn<QString>("reason"); // what the reason starts with; empty: the system's

    const auto row = [](const char *name, When when, Call call, int succeed, DWORD code,
                        const char *setup, const QString &reason) {
        QTest::newRow(name) << when << call << succeed << uint(code) << QString::fromLatin1(setup)
                            << reason;
    };
    const QString any;
    row("CreateFileW: held by another program", When::AtOpen, Call::CreateFile, 0,
        ERROR_ACCESS_DENIED, "", InUseReason(QStringLiteral("COM3")));
    row("CreateFileW: no such port", When::AtOpen, Call::CreateFile, 0, ERROR_FILE_NOT_FOUND, "",
        QStringLiteral("COM3 does not exist; "));
    row("CreateFileW: general failure", When::AtOpen, Call::CreateFile, 0, ERROR_GEN_FAILURE, "",
        any);
    row("GetCommState at open", When::AtOpen, Call::GetCommState, 0, ERROR_BAD_COMMAND, "", any);
    row("GetCommTimeouts at open", When::AtOpen, Call::GetCommTimeouts, 0, ERROR_GEN_FAILURE, "",
        any);
    row("SetCommTimeouts at open", When::AtOpen, Call::SetCommTimeouts, 0, ERROR_GEN_FAILURE, "",
        any);
    row("SetCommState at open", When::AtOpen, Call::SetCommState, 0, ERROR_BAD_COMMAND, "", any);
    row("first ReadFile fails at once", When::AtOpen, Call::ReadFile, 0, ERROR_GEN_FAILURE, "",
        any);
    row("SetupComm refused", When::Silent, Call::SetupComm, 0, ERROR_INVALID_PARAMETER, "", any);
    row("PurgeComm refused", When::Silent, Call::PurgeComm, 0, ERROR_GEN_FAILURE, "", any);
    row("writes end short", When::Silent, Call::CreateFile, 1000, 0, "short", any);
    row("a read aborted by a line error", When::Silent, Call::CreateFile, 1000, 0, "abortRead",
        any);
    row("a write aborted by a line error", When::Silent, Call::CreateFile, 1000, 0, "abortWrite",
        any);
    // The rest goes again, and only the rest: the frame reaches the board once.
    row("a write aborted after part of it went", When::Silent, Call::CreateFile, 1000, 0,
        "abortWritePart", any);
    row("ReadFile fails at once later", When::Running, Call::ReadFile, 1, ERROR_ACCESS_DENIED, "",
        any);
    row("WriteFile fails at once, a read pending", When::Running, Call::WriteFile, 0,
        ERROR_GEN_FAILURE, "", any);
    row("an operation ends in error later", When::Running, Call::GetOverlappedResult, 1,
        ERROR_GEN_FAILURE, "", any);
    row("reads end empty", When::Running, Call::CreateFile, 1000, 0, "emptyReads",
        EmptyCompletionsReason(64, false));
    row("an empty read, then ClearCommError fails", When::Running, Call::ClearCommError, 0,
        ERROR_BAD_COMMAND, "emptyReads", any);
    row("writes end empty", When::Running, Call::CreateFile, 1000, 0, "emptyWrites",
        EmptyCompletionsReason(64, true));
    row("unplugged under a read: aborted", When::VanishReading, Call::CreateFile, 1000,
        ERROR_OPERATION_ABORTED, "", any);
    row("unplugged under a read: bad command", When::VanishReading, Call::CreateFile, 1000,
        ERROR_BAD_COMMAND, "", any);
    row("unplugged under a read: access denied", When::VanishReading, Call::CreateFile, 1000,
        ERROR_ACCESS_DENIED, "", any);
    row("unplugged under a read: general failure", When::VanishReading, Call::CreateFile, 1000,
        ERROR_GEN_FAILURE, "", any);
    row("unplugged under a read, CancelIoEx fails", When::VanishReading, Call::CancelIoEx, 0,
        ERROR_INVALID_HANDLE, "", any);
    row("unplugged under a read, CloseHandle fails", When::VanishReading, Call::CloseHandle, 0,
        ERROR_INVALID_HANDLE, "", any);
    row("unplugged under a write", When::VanishWriting, Call::CreateFile, 1000, ERROR_GEN_FAILURE,
        "", any);
    row("no event ever signalled", When::Closing, Call::CreateFile, 1000, 0, "neverSignal", any);
    row("no event ever signalled, CancelIoEx fails", When::Closing, Call::CancelIoEx, 0,
        ERROR_NOT_FOUND, "neverSignal", any);
}

void tst_WinLineFaults::faultEndsInOneLossAndReconnects()
{
    QFETCH(When, when);
    QFETCH(Call, call);
    QFETCH(int, succeed);
    QFETCH(uint, code);
    QFETCH(QString, setup);
    QFETCH(QString, reason);

    Rig rig;
    FakeDriver &driver = rig.driver;
    Heartbeat heartbeat;
    if (code != 0)
        driver.failures[call] = {DWORD(code), succeed};
    driver.writeLimit = setup == u"short" ? 3 : setup == u"emptyWrites" ? 0 : MAXDWORD;

    const ConnectResult opened = rig.connect();
    if (when == When::AtOpen) {
        QCOMPARE(int(opened.outcome), int(ConnectResult::Outcome::OpenFailed));
        QVERIFY(!opened.reason.isEmpty());
        QVERIFY2(opened.reason.startsWith(reason), qPrintable(opened.reason));
        QVERIFY(!rig.comm.PortOpen());
    } else {
        QCOMPARE(int(opened.outcome), int(ConnectResult::Outcome::Opened));
        driver.feed(kReply1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.log, kReply1, kWaitMs);
        driver.emptyReads = setup == u"emptyReads";
        driver.neverSignal = setup == u"neverSignal";
        driver.writesPend = when == When::VanishWriting || setup.startsWith(u"abortWrite");
        driver.feed({}); // the read pending now ends as the driver ends them (empty, say)
        if (setup == u"abortRead")
            driver.abort(false);
        const bool taken = rig.send(kFrame);
        if (setup.startsWith(u"abortWrite")) {
            driver.writesPend = false;
            driver.abort(true, setup == u"abortWritePart" ? 4 : 0); // the rest sent once cleared
        }
        if (when == When::VanishReading || when == When::VanishWriting)
            driver.vanish(DWORD(code));
        if (when == When::Closing) {
            QVERIFY(taken);
            QVERIFY(driver.pending() > 0);
            QVERIFY(rig.comm.setPortOpen(false));
        } else if (when == When::Silent) {
            QVERIFY(taken);
            if (setup.startsWith(u"abort"))
                QTRY_VERIFY_WITH_TIMEOUT(driver.calls.contains(u"ClearCommError"_s), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(driver.sent, kFrame, kWaitMs);
            driver.feed(kReply2);
            QTRY_COMPARE_WITH_TIMEOUT(rig.log, kReply1 + kReply2, kWaitMs);
            QVERIFY(rig.comm.PortOpen());
            QVERIFY(rig.comm.setPortOpen(false));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.lost.size(), 1, kWaitMs);
            const QString told = rig.lost.first().at(1).toString();
            QVERIFY(!told.isEmpty());
            QVERIFY2(told.startsWith(reason), qPrintable(told));
            QCOMPARE(rig.lost.first().at(0).toString(), QStringLiteral("COM3"));
        }
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(rig.log, when == When::Silent ? kReply1 + kReply2 : kReply1);
    }
    QCOMPARE(driver.openHandles.load(), 0);
    QVERIFY2(driver.violations.isEmpty(), qPrintable(driver.violations.join(u'\n')));
    // One report: nothing more follows once the events waiting have run.
    QCoreApplication::processEvents();
    QCOMPARE(rig.lost.size(), when == When::AtOpen || when == When::Silent ||
                                      when == When::Closing
                                  ? 0
                                  : 1);

    // The device is back, as it was: connecting again works both ways.
    driver.failures.clear();
    driver.emptyReads = driver.writesPend = driver.neverSignal = false;
    driver.writeLimit = MAXDWORD;
    driver.sent.clear();
    rig.log.clear();
    QCOMPARE(int(rig.connect().outcome), int(ConnectResult::Outcome::Opened));
    QVERIFY(rig.send(kFrame));
    QTRY_COMPARE_WITH_TIMEOUT(driver.sent, kFrame, kWaitMs);
    driver.feed(kReply2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.log, kReply2, kWaitMs);
    QVERIFY(rig.comm.setPortOpen(false));
    QCOMPARE(driver.openHandles.load(), 0);

    const qint64 longest = heartbeat.longestMs();
    g_longestMs = std::max(g_longestMs, longest);
    qInfo("longest time without a turn of the event loop: %lld ms", longest);
}

void tst_WinLineFaults::lineSetUpInOrderAndLeftAsFound()
{
    Rig rig;
    FakeDriver &driver = rig.driver;
    driver.input = QByteArrayLiteral("left by another program");
    QCOMPARE(int(rig.connect().outcome), int(ConnectResult::Outcome::Opened));
    // The settings first, then the purge, then the first read: nothing stale is taken for a
    // reply, and nothing is read at the driver's old speed.
    const auto at = [&](const char *call) { return driver.calls.indexOf(QLatin1String(call)); };
    QVERIFY(at("SetCommState") >= 0);
    QVERIFY(at("SetCommState") < at("PurgeComm"));
    QVERIFY(at("PurgeComm") < at("ReadFile"));
    driver.feed(kReply1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.log, kReply1, kWaitMs);

    // 9600,N,8,1 without flow control; DTR and RTS, with their modes, as the driver had them.
    QCOMPARE(driver.state.BaudRate, DWORD(9600));
    QCOMPARE(int(driver.state.ByteSize), 8);
    QCOMPARE(int(driver.state.Parity), NOPARITY);
    QCOMPARE(int(driver.state.StopBits), ONESTOPBIT);
    QCOMPARE(int(driver.state.fOutX), 0);
    QCOMPARE(int(driver.state.fRtsControl), RTS_CONTROL_TOGGLE);
    QCOMPARE(int(driver.state.fDtrControl), DTR_CONTROL_DISABLE);
    QVERIFY(driver.timeouts.ReadIntervalTimeout != driver.originalTimeouts.ReadIntervalTimeout);

    // Closed, the port is left as it was found.
    QVERIFY(rig.comm.setPortOpen(false));
    QVERIFY(std::memcmp(&driver.state, &driver.original, sizeof(DCB)) == 0);
    QVERIFY(std::memcmp(&driver.timeouts, &driver.originalTimeouts, sizeof(COMMTIMEOUTS)) == 0);
}

void tst_WinLineFaults::typedNamesOpenTheirPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path"); // what is opened
    QTest::addColumn<QString>("shown"); // the device the console names
    QTest::newRow("a number") << "3" << "\\\\.\\COM3" << "COM3";
    QTest::newRow("COM3") << "COM3" << "\\\\.\\COM3" << "COM3";
    QTest::newRow("lower case") << "com3" << "\\\\.\\COM3" << "COM3";
    QTest::newRow("device path") << "\\\\.\\COM3" << "\\\\.\\COM3" << "COM3";
    QTest::newRow("DOS form with colon") << "COM3:" << "\\\\.\\COM3" << "COM3";
    QTest::newRow("COM256") << "COM256" << "\\\\.\\COM256" << "COM256";
    QTest::newRow("COM0") << "COM0" << "\\\\.\\COM0" << "COM0";
}

void tst_WinLineFaults::typedNamesOpenTheirPort()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QString, shown);
    Rig rig;
    const ConnectResult r = rig.connect(typed);
    QCOMPARE(rig.driver.paths, QStringList{path});
    QCOMPARE(r.device, shown);
    QCOMPARE(int(r.outcome), int(ConnectResult::Outcome::Opened));
    QVERIFY(rig.comm.setPortOpen(false));

    // A port that is not there is named as typed and the ports present are listed.
    rig.driver.failures[Call::CreateFile] = {ERROR_FILE_NOT_FOUND, 0};
    const ConnectResult missing = rig.connect(typed);
    QCOMPARE(int(missing.outcome), int(ConnectResult::Outcome::OpenFailed));
    const auto why = ReadPortReason(missing.reason);
    QVERIFY2(why, qPrintable(missing.reason));
    QCOMPARE(int(why->kind), int(PortReason::Kind::Missing));
    QCOMPARE(why->port, shown);
}

void tst_WinLineFaults::secondConsoleIsToldThePortIsInUse()
{
    Rig first;
    const WinCommApi *before = UseWinComm(&FakeDriver::table);
    MSComm second;
    UseWinComm(before);
    QCOMPARE(int(first.connect().outcome), int(ConnectResult::Outcome::Opened));
    const ConnectResult r = Connect(second, QStringLiteral("COM3"));
    QCOMPARE(int(r.outcome), int(ConnectResult::Outcome::OpenFailed));
    QCOMPARE(r.reason, InUseReason(QStringLiteral("COM3")));
    QVERIFY(first.comm.PortOpen()); // the first keeps its port
    first.driver.feed(kReply1);
    QTRY_COMPARE_WITH_TIMEOUT(first.log, kReply1, kWaitMs);
}

Q_DECLARE_METATYPE(SerialLine::RtsKeying)

// An RS-485 converter switched by RTS: asked for, the driver keys RTS while it sends (toggle);
// a driver that refuses the mode keeps RTS as it had it and the line works; not asked for, RTS
// stays as the driver had it. Closed, the port has its own mode back.
void tst_WinLineFaults::rtsToggleAskedOfTheDriver_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("during");
    QTest::addColumn<SerialLine::RtsKeying>("keying");
    QTest::addRow("not asked for") << false << false << RTS_CONTROL_ENABLE
                                   << SerialLine::RtsKeying::Off;
    QTest::addRow("asked for") << true << false << RTS_CONTROL_TOGGLE
                               << SerialLine::RtsKeying::Driver;
    QTest::addRow("asked for, the driver refuses")
        << true << true << RTS_CONTROL_ENABLE << SerialLine::RtsKeying::Unavailable;
}

void tst_WinLineFaults::rtsToggleAskedOfTheDriver()
{
    QFETCH(bool, asked);
    QFETCH(bool, refused);
    QFETCH(int, during);
    QFETCH(SerialLine::RtsKeying, keying);
    Rig rig;
    rig.driver.original.fRtsControl = RTS_CONTROL_ENABLE;
    rig.driver.state = rig.driver.original;
    rig.driver.refusesToggle = refused;
    rig.comm.setRtsToggle(asked);
    QCOMPARE(int(rig.connect().outcome), int(ConnectResult::Outcome::Opened));
    QCOMPARE(int(rig.driver.state.fRtsControl), during);
    QCOMPARE(rig.comm.rtsKeying(), keying);
    QVERIFY(rig.send(kFrame));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.sent, kFrame, kWaitMs);
    QVERIFY(rig.comm.setPortOpen(false));
    QCOMPARE(int(rig.driver.state.fRtsControl), RTS_CONTROL_ENABLE);
}

// A port whose CreateFileW takes its time (a Bluetooth port connects inside it): the window's
// thread goes on turning its event loop meanwhile, a second connect changes nothing, and the
// line works once the system has opened it.
void tst_WinLineFaults::openRunsOffTheWindowsThread()
{
    Rig rig;
    QSemaphore gate;
    rig.driver.openGate = &gate;
    QSignalSpy ended(&rig.comm, &MSComm::openEnded);
    QVERIFY(!BeginConnect(rig.comm, u"COM3"_s));
    QVERIFY(rig.comm.isOpening());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QTRY_VERIFY_WITH_TIMEOUT(turned, kWaitMs); // while CreateFileW still holds
    QVERIFY(rig.comm.isOpening());
    QVERIFY(!BeginConnect(rig.comm, u"COM3"_s));
    QCOMPARE(ended.size(), 0);

    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kWaitMs);
    QVERIFY(ended.first().at(0).toBool());
    QCOMPARE(int(ConnectEnded(rig.comm, true).outcome), int(ConnectResult::Outcome::Opened));
    QCOMPARE(rig.driver.paths, QStringList{u"\\\\.\\COM3"_s});
    rig.driver.feed(kReply1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.log, kReply1, kWaitMs);
    QVERIFY(rig.send(kFrame));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.sent, kFrame, kWaitMs);
    QVERIFY(rig.comm.setPortOpen(false));
    QCOMPARE(rig.driver.openHandles.load(), 0);
    QCOMPARE(ended.size(), 1);
}

// An open let go of while the system still holds it (the port closed, the window gone): the
// handle the system hands over later is closed, and nothing is told.
void tst_WinLineFaults::droppedOpenClosesItsHandle_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::addRow("closed while opening") << false;
    QTest::addRow("destroyed while opening") << true;
}

void tst_WinLineFaults::droppedOpenClosesItsHandle()
{
    QFETCH(bool, destroyed);
    FakeDriver driver;
    QSemaphore gate;
    driver.openGate = &gate;
    const WinCommApi *before = UseWinComm(&FakeDriver::table);
    auto comm = std::make_unique<MSComm>();
    UseWinComm(before);
    QSignalSpy ended(comm.get(), &MSComm::openEnded);
    QVERIFY(!BeginConnect(*comm, u"COM3"_s));
    if (destroyed)
        comm.reset();
    else
        QVERIFY(comm->setPortOpen(false));
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(driver.paths.size(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(driver.openHandles.load(), 0, kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
    if (comm) {
        QVERIFY(!comm->PortOpen());
        QVERIFY(!comm->isOpening());
    }
}

// The window while the system opens the port: the line says so, the window takes keys (Esc stops
// the motor, here with nothing open to stop), a second click is told to wait, and once the port
// is open the line says it is connected.
void tst_WinLineFaults::windowTellsItIsOpening()
{
    struct Window
    {
        FakeDriver driver;
        const WinCommApi *before = UseWinComm(&FakeDriver::table);
        ConsoleWindow console;
        Window() { UseWinComm(before); }
    } w;
    QSemaphore gate;
    w.driver.openGate = &gate;
    QVERIFY(showActive(w.console.window));
    w.console.ui.Text2->setText(u"3"_s);
    w.console.ui.Command1->click();
    QVERIFY(w.console.window.comm().isOpening());
    QCOMPARE(w.console.ui.Label11->toolTip(), hints::LinkOpening(u"COM3"_s));

    QTest::keyClick(&w.console.window, Qt::Key_Escape);
    QCOMPARE(w.console.lastHint(), hints::PortNotOpen());
    w.console.ui.Command1->click();
    QCOMPARE(w.console.lastHint(), hints::StillOpening(u"COM3"_s));

    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(w.console.window.comm().PortOpen(), kWaitMs);
    QVERIFY2(w.console.ui.Label11->toolTip().contains(u"COM3"_s),
             qPrintable(w.console.ui.Label11->toolTip()));
    QCOMPARE(w.console.window.linkState(), LinkState::Connected);
}

void tst_WinLineFaults::cleanupTestCase()
{
    qInfo("longest time without a turn of the event loop over all faults: %lld ms", g_longestMs);
}

QTEST_MAIN(tst_WinLineFaults)
#include "tst_winline_faults.moc"
