// SPDX-License-Identifier: MIT
#include "connect.h"
#include "mscomm.h"
#include "portreason.h"
#include "ptypair.h"
#include "waituntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>

#include <sys/resource.h>

using namespace pelx;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using pelx::test::waitUntil;

namespace {

const std::uint8_t kRun[10] = {0xFF, 0xAA, 0x01, 0x03, 0x09, 0, 0, 0, 0, 0xB6};

// CPU time this process has used, in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto us = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec +
                    u.ru_stime.tv_usec;
    return static_cast<double>(us) / 1e3;
}

} // namespace

class tst_MSComm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settings_data();
    void settings();
    void deviceForPort();
    void outputWhileClosedFails();
    void outputReachesTheLineAtOnce();
    void thresholdHoldsFewerBytes();
    void waitingBytesAreTakenWithoutTheLoop();
    void thresholdDropRaisesWaitingBytes();
    void raisedThresholdLapsesOnAQuietLine_data();
    void raisedThresholdLapsesOnAQuietLine();
    void replyTricklingInComesWhole();
    void replyDribbledPastTheQuietTimeComesWhole();
    void replyWaitsForAQuietLine();
    void lineNeverQuietStillDelivers();
    void connectByNumberAndByName();
    void connectFailures_data();
    void connectFailures();
    void vanishedPortClosesOnceAndReconnects();
    void hangUpIsALossWhateverErrnoHeld_data();
    void hangUpIsALossWhateverErrnoHeld();
    void lossHandsOverWhatCameAndIsToldOnce_data();
    void lossHandsOverWhatCameAndIsToldOnce();
    void stalledLineIsToldAndBounded();
    void vanishedPortStaysIdle();
    void floodUnreadStaysWithinTheBound();
};

void tst_MSComm::settings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addRow("console's") << "9600,N,8,1" << true;
    QTest::addRow("even, two stop bits") << "19200,E,7,2" << true;
    QTest::addRow("one and a half") << "9600,O,5,1.5" << true;
    QTest::addRow("lower-case parity") << "9600,n,8,1" << true;
    QTest::addRow("unknown parity") << "9600,X,8,1" << false;
    QTest::addRow("data bits 9") << "9600,N,9,1" << false;
    QTest::addRow("stop bits 3") << "9600,N,8,3" << false;
    QTest::addRow("no baud") << ",N,8,1" << false;
    QTest::addRow("too few parts") << "9600,N,8" << false;
}

void tst_MSComm::settings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    MSComm comm;
    QCOMPARE(comm.setSettings(text), valid);
    QCOMPARE(comm.Settings(), valid ? text : QStringLiteral("9600,N,8,1"));
}

void tst_MSComm::deviceForPort()
{
    qunsetenv("PELX_COM4");
    QCOMPARE(MSComm::DeviceForPort(4), QStringLiteral("/dev/ttyS3"));
    QCOMPARE(MSComm::DeviceForPort(1), QStringLiteral("/dev/ttyS0"));
    QVERIFY(MSComm::DeviceForPort(0).isEmpty());
    QVERIFY(MSComm::DeviceForPort(-3).isEmpty());
    qputenv("PELX_COM4", "/dev/pts/77");
    QCOMPARE(MSComm::DeviceForPort(4), QStringLiteral("/dev/pts/77"));
    qunsetenv("PELX_COM4");
}

void tst_MSComm::outputWhileClosedFails()
{
    MSComm comm;
    QVERIFY(!comm.PortOpen());
    QVERIFY(!comm.Output(kRun));
    QVERIFY(comm.Input().isEmpty());
}

void tst_MSComm::outputReachesTheLineAtOnce()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    MSComm comm;
    comm.setPortName(pty.slavePath());
    QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorString()));
    QVERIFY(comm.Output(kRun));
    // No turn of the event loop in between: the bytes must already be on the line.
    QCOMPARE(pty.read(10, 200), QByteArray(reinterpret_cast<const char *>(kRun), 10));
}

void tst_MSComm::thresholdHoldsFewerBytes()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy events(&comm, &MSComm::OnComm);
    QByteArray received;
    connect(&comm, &MSComm::OnComm, this, [&] {
        QCOMPARE(comm.CommEvent(), MSComm::kEvReceive);
        received += comm.Input();
    });

    pty.write(QByteArray::fromHex("FFEF01030C08"));
    QVERIFY(!events.wait(300)); // six bytes stay buffered
    pty.write(QByteArray::fromHex("0F"));
    QVERIFY(events.wait());
    QCOMPARE(received, QByteArray::fromHex("FFEF01030C080F"));
    QCOMPARE(comm.CommEvent(), MSComm::kEvNone);

    comm.setRThreshold(37);
    pty.write(QByteArray::fromHex("FFEF0103030000"));
    QVERIFY(!events.wait(300)); // seven bytes are not enough at 37
    QCOMPARE(events.count(), 1);
}

// A caller whose timer ran late asks whether the line really was silent: bytes the system holds
// are taken in at once, as an arrival would bring them, without a turn of the event loop.
void tst_MSComm::waitingBytesAreTakenWithoutTheLoop()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy arrivals(&comm, &MSComm::bytesReceived);
    QVERIFY(!comm.takeWaitingBytes()); // a silent line
    QCOMPARE(comm.errorString(), QString());
    pty.write(QByteArray::fromHex("FFEF0103"));
    // No event loop here: only takeWaitingBytes can bring the bytes in.
    bool taken = false;
    for (QDeadlineTimer deadline(2000); !taken && !deadline.hasExpired();)
        taken = comm.takeWaitingBytes();
    QVERIFY(taken);
    QCOMPARE(arrivals.count(), 1);
    QVERIFY(comm.Output(kRun)); // the port is still fine for writing
    QCOMPARE(pty.read(10, 500).size(), 10);
    comm.setPortOpen(false);
    QVERIFY(!comm.takeWaitingBytes());
}

void tst_MSComm::thresholdDropRaisesWaitingBytes()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(37);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy events(&comm, &MSComm::OnComm);
    pty.write(QByteArray(10, '\x55'));
    QVERIFY(!events.wait(300));
    comm.setRThreshold(7);
    QCOMPARE(events.count(), 0); // raised from the event loop, not from inside the setter
    QVERIFY(events.wait());
    QCOMPARE(comm.Input().size(), 10); // the event left them buffered for the handler
}

// A raised threshold lapses back to the normal one once the line has been quiet for the lapse
// time with fewer bytes than it waiting; what waits is then raised as at the normal threshold
// (an event when at least that many wait, none below it). Without a lapse set, nothing lapses.
void tst_MSComm::raisedThresholdLapsesOnAQuietLine_data()
{
    QTest::addColumn<int>("lapseMs");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<bool>("lapses");
    QTest::addColumn<bool>("event");
    QTest::addRow("nothing came") << 300 << 0 << true << false;
    QTest::addRow("a short answer came") << 300 << 10 << true << true;
    QTest::addRow("fewer than normal came") << 300 << 3 << true << false;
    QTest::addRow("no lapse set") << 0 << 10 << false << false;
}

void tst_MSComm::raisedThresholdLapsesOnAQuietLine()
{
    QFETCH(int, lapseMs);
    QFETCH(int, waiting);
    QFETCH(bool, lapses);
    QFETCH(bool, event);
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    comm.setThresholdLapse(7, lapseMs);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy lapsed(&comm, &MSComm::thresholdLapsed);
    QSignalSpy events(&comm, &MSComm::OnComm);
    QStringList order;
    connect(&comm, &MSComm::thresholdLapsed, this, [&] { order << u"lapse"_s; });
    connect(&comm, &MSComm::OnComm, this, [&] { order << u"event"_s; });
    comm.setRThreshold(37);
    if (waiting > 0)
        pty.write(QByteArray(waiting, '\x55'));
    QCOMPARE(lapsed.wait(lapseMs + 1500), lapses);
    QCOMPARE(comm.RThreshold(), lapses ? 7 : 37);
    if (lapses)
        QCOMPARE(lapsed.first().at(0).toLongLong(), qint64(waiting));
    QCOMPARE(event ? events.wait() : events.wait(300), event);
    QStringList expected;
    if (lapses)
        expected << u"lapse"_s;
    if (event)
        expected << u"event"_s;
    QCOMPARE(order, expected);
    QCOMPARE(comm.Input().size(), waiting); // nothing was read but by the handler's Input
    QCOMPARE(lapsed.count(), lapses ? 1 : 0);
}

// A USB bridge passes bytes on in bursts, so a gap of a few milliseconds can fall inside one
// reply: the event comes only once the line has been quiet for at least 10 ms. Only the lower
// bound is checked; a loaded machine can make the event later, never earlier.
void tst_MSComm::replyWaitsForAQuietLine()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QElapsedTimer sinceWrite;
    qint64 waitedNs = -1;
    connect(&comm, &MSComm::OnComm, this, [&] {
        waitedNs = sinceWrite.nsecsElapsed();
        comm.Input();
    });
    sinceWrite.start();
    pty.write(QByteArray::fromHex("FFEF0103030000"));
    QVERIFY(waitUntil([&] { return waitedNs >= 0; })); // no sleeping wait: it would add its own
    QVERIFY2(waitedNs >= 10'000'000, qPrintable(QStringLiteral("%1 us").arg(waitedNs / 1000)));
}

void tst_MSComm::replyTricklingInComesWhole()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QList<QByteArray> chunks;
    connect(&comm, &MSComm::OnComm, this, [&] { chunks << comm.Input(); });

    // Ten bytes one by one, a byte time apart, as a UART hands them over at 9600 baud. The wait
    // runs the event loop without sleeping, so MSComm sees each byte as it comes.
    const QByteArray reply = QByteArray::fromHex("FFEF0103034006000003");
    const auto writer = pty.writePaced(reply, 1ms);
    QVERIFY(waitUntil([&] { return writer->isFinished() && !chunks.isEmpty(); }));
    QVERIFY(waitUntil([&] { return chunks.join().size() == reply.size(); }, 500ms));
    QCOMPARE(chunks, QList<QByteArray>{reply});
}

// The wait for a quiet line starts again at every byte, not once at the threshold: a reply whose
// bytes keep coming, each well within the quiet time of the one before, is one chunk however
// long it takes in all, here half as long again as the quiet time after the threshold alone.
void tst_MSComm::replyDribbledPastTheQuietTimeComesWhole()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    const int quietMs = comm.quietTime().ms; // 30 on a pseudo-terminal
    if (quietMs > 50) // the bytes after the threshold would then outlast kMaxWaitMs
        QSKIP("PELX_QUIET_MS sets a quiet time longer than this test can dribble within");
    QList<QByteArray> chunks;
    connect(&comm, &MSComm::OnComm, this, [&] { chunks << comm.Input(); });

    // A byte every half quiet time: the three after the seventh take 1.5 quiet times.
    const QByteArray reply = QByteArray::fromHex("FFEF0103034006000003");
    const auto writer = pty.writePaced(reply, std::chrono::milliseconds(quietMs / 2));
    QVERIFY(waitUntil([&] { return writer->isFinished() && !chunks.isEmpty(); }, 5s));
    QVERIFY(waitUntil([&] { return chunks.join().size() == reply.size(); }, 500ms));
    QCOMPARE(chunks, QList<QByteArray>{reply});
}

void tst_MSComm::lineNeverQuietStillDelivers()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    qsizetype received = 0;
    int events = 0;
    connect(&comm, &MSComm::OnComm, this, [&] {
        ++events;
        received += comm.Input().size();
    });
    // A byte every millisecond for 400 ms: never quiet for five character times.
    qsizetype sent = 400;
    const auto writer = pty.writePaced(QByteArray(sent, '\x55'), 1ms);
    QVERIFY(waitUntil([&] { return writer->isFinished(); }, 10s));
    QVERIFY2(events >= 2, qPrintable(QString::number(events)));
    // Fewer than the threshold may still wait; a last reply brings them along.
    pty.write(QByteArray(7, '\x55'));
    sent += 7;
    QTRY_COMPARE(received, sent);
}

void tst_MSComm::connectByNumberAndByName()
{
    PtyPair pty;
    qputenv("PELX_COM3", pty.slavePath().toLocal8Bit());
    MSComm comm;
    const auto opened = Connect(comm, QStringLiteral("  &H3 "));
    QCOMPARE(opened.outcome, ConnectResult::Outcome::Opened);
    QCOMPARE(opened.device, pty.slavePath());
    QCOMPARE(comm.CommPort(), 3);
    QCOMPARE(comm.Settings(), QStringLiteral("9600,N,8,1"));

    const auto again = Connect(comm, QStringLiteral("5"));
    QCOMPARE(again.outcome, ConnectResult::Outcome::AlreadyOpen);
    QCOMPARE(again.device, pty.slavePath());
    QCOMPARE(comm.CommPort(), 3);
    QVERIFY(comm.Output(kRun));
    QCOMPARE(pty.read(10).size(), 10);
    qunsetenv("PELX_COM3");

    PtyPair named;
    MSComm byName;
    const auto r = Connect(byName, named.slavePath());
    QCOMPARE(r.outcome, ConnectResult::Outcome::Opened);
    QCOMPARE(r.device, named.slavePath());
    // "pts/N" names /dev/pts/N without the /dev/ prefix.
    PtyPair relative;
    MSComm byRelative;
    QCOMPARE(Connect(byRelative, relative.slavePath().mid(5)).outcome,
             ConnectResult::Outcome::Opened);
}

void tst_MSComm::connectFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    QTest::addRow("empty is port 0") << "" << int(ConnectResult::Outcome::OpenFailed);
    QTest::addRow("words are port 0") << "abc" << int(ConnectResult::Outcome::OpenFailed);
    QTest::addRow("32768 out of range") << "32768" << int(ConnectResult::Outcome::OutOfRange);
    QTest::addRow("-32769 out of range") << "-32769" << int(ConnectResult::Outcome::OutOfRange);
    QTest::addRow("missing device") << "/dev/pelx-none" << int(ConnectResult::Outcome::OpenFailed);
    QTest::addRow("port 300 missing") << "300" << int(ConnectResult::Outcome::OpenFailed);
}

void tst_MSComm::connectFailures()
{
    QFETCH(QString, text);
    QFETCH(int, outcome);
    MSComm comm;
    const auto r = Connect(comm, text);
    QCOMPARE(int(r.outcome), outcome);
    QVERIFY(!comm.PortOpen());
    if (r.outcome == ConnectResult::Outcome::OpenFailed)
        QVERIFY(!r.reason.isEmpty());
}

void tst_MSComm::vanishedPortClosesOnceAndReconnects()
{
    ReplugPort port;
    qputenv("PELX_COM9", port.path().toLocal8Bit());

    MSComm comm;
    comm.setRThreshold(7);
    QCOMPARE(Connect(comm, QStringLiteral("9")).outcome, ConnectResult::Outcome::Opened);
    QSignalSpy lost(&comm, &MSComm::portLost);

    port.unplug();
    QVERIFY(lost.wait());
    QVERIFY(!comm.PortOpen());
    QCOMPARE(lost.at(0).at(0).toString(), port.path());
    QVERIFY(!lost.at(0).at(1).toString().isEmpty());
    QVERIFY(!comm.Output(kRun));

    // The device comes back at the same path: the same port number connects again.
    QVERIFY(port.plugIn());
    QCOMPARE(Connect(comm, QStringLiteral("9")).outcome, ConnectResult::Outcome::Opened);
    QVERIFY(comm.Output(kRun));
    QCOMPARE(port.pty().read(10).size(), 10);
    QCOMPARE(lost.count(), 1);
    qunsetenv("PELX_COM9");
}

// A terminal that hangs up is reported readable, and its read ends with no byte; the error that
// read is reported with is whatever an earlier call left in errno. An EAGAIN left there once
// passed for a full buffer: the port heard nothing more and stayed "connected".
void tst_MSComm::hangUpIsALossWhateverErrnoHeld_data()
{
    QTest::addColumn<int>("stale");
    QTest::addRow("EAGAIN") << EAGAIN;
    QTest::addRow("ENOENT") << ENOENT;
    QTest::addRow("none") << 0;
}

void tst_MSComm::hangUpIsALossWhateverErrnoHeld()
{
    QFETCH(int, stale);
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy lost(&comm, &MSComm::portLost);

    pty.closeMaster();
    errno = stale;
    QVERIFY(!comm.takeWaitingBytes());
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(1).toString(), HungUpReason());
    QVERIFY(!comm.PortOpen());
}

// The bytes that came before a loss are handed over first, whether they still wait for a quiet
// line or fall short of the threshold (a reply cut off by the unplug). Their handler may send the
// next frame, as a restore does on each answer: that write fails on the dead port, and is no
// second loss.
void tst_MSComm::lossHandsOverWhatCameAndIsToldOnce_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addRow("waiting for a quiet line") << 7;
    QTest::addRow("short of the threshold") << 37;
}

void tst_MSComm::lossHandsOverWhatCameAndIsToldOnce()
{
    QFETCH(int, threshold);
    PtyPair pty;
    qputenv("PELX_QUIET_MS", "1000"); // the line is never quiet for long enough here
    MSComm comm;
    comm.setPortName(pty.slavePath());
    comm.setRThreshold(threshold);
    QVERIFY(comm.setPortOpen(true));
    qunsetenv("PELX_QUIET_MS");
    QList<QByteArray> chunks;
    std::optional<bool> sent;
    connect(&comm, &MSComm::OnComm, this, [&] {
        chunks << comm.Input();
        sent = comm.Output(kRun);
    });
    QSignalSpy received(&comm, &MSComm::bytesReceived);
    QSignalSpy lost(&comm, &MSComm::portLost);

    const QByteArray answer = QByteArray::fromHex("ffef0103030000000000");
    QVERIFY(pty.write(answer));
    QVERIFY(received.wait());
    pty.closeMaster();
    QVERIFY(lost.wait());
    QCOMPARE(chunks, QList<QByteArray>{answer});
    QCOMPARE(sent, std::optional<bool>(false));
    QCOMPARE(lost.size(), 1);
    QVERIFY(!comm.PortOpen());
}

void tst_MSComm::vanishedPortStaysIdle()
{
    PELX_SOAK_TEST();
    auto pty = std::make_unique<PtyPair>();
    MSComm comm;
    comm.setPortName(pty->slavePath());
    comm.setRThreshold(7);
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy lost(&comm, &MSComm::portLost);
    pty->closeMaster();
    QVERIFY(lost.wait());

    // Half a second of the event loop running freely: a port that kept reporting its error
    // would spend it all.
    const double before = cpuMs();
    QEventLoop idle;
    QTimer::singleShot(500, &idle, &QEventLoop::quit);
    idle.exec();
    const double used = cpuMs() - before;
    QVERIFY2(used < 100, qPrintable(QStringLiteral("%1 ms CPU in 500 ms").arg(used)));
    QCOMPARE(lost.count(), 1);
}

void tst_MSComm::floodUnreadStaysWithinTheBound()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    QVERIFY(comm.setPortOpen(true)); // threshold 0: no event, nothing is read

    // Four MiB offered as fast as the line takes them; the writer stops once the line has not
    // taken a byte for half a second, which happens only when MSComm holds bytes back.
    constexpr qsizetype kFlood = 4 * 1024 * 1024;
    std::atomic<qsizetype> written = 0;
    std::unique_ptr<QThread> writer(QThread::create([&] {
        const QByteArray block(4096, '\x5A');
        while (written < kFlood) {
            const ssize_t n = ::write(pty.masterFd(), block.constData(), std::size_t(block.size()));
            if (n > 0) {
                written += n;
                continue;
            }
            pollfd pfd{pty.masterFd(), POLLOUT, 0};
            if (::poll(&pfd, 1, 500) <= 0)
                return;
        }
    }));
    writer->start();
    QVERIFY(waitUntil([&] { return writer->isFinished(); }, 30s));

    const qsizetype total = written;
    QByteArray held = comm.Input();
    QVERIFY2(held.size() <= MSComm::kReadBufferBytes,
             qPrintable(QStringLiteral("%1 bytes held").arg(held.size())));
    QVERIFY2(total < kFlood, "the line took the whole flood: nothing held it back");
    // What the bound held back is still on the line, and comes once the console reads.
    qsizetype received = held.size();
    QVERIFY(waitUntil([&] {
        received += comm.Input().size();
        return received >= total;
    }));
    QCOMPARE(received, total);
}

// Nobody takes the bytes at the far end, as behind a stalled bridge: the system's buffer fills,
// then MSComm's queue up to its bound; further frames are refused, the stall is told once, and
// once the far end reads again every frame accepted arrives, in order.
void tst_MSComm::stalledLineIsToldAndBounded()
{
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    QVERIFY(comm.setPortOpen(true));
    QSignalSpy stalled(&comm, &MSComm::lineStalled);
    QSignalSpy resumed(&comm, &MSComm::lineResumed);
    int accepted = 0;
    while (comm.Output(kRun)) {
        ++accepted;
        QVERIFY2(accepted < 1'000'000, "the line never stalled");
    }
    QVERIFY2(comm.PortOpen(), qPrintable(QStringLiteral("%1 frames: %2").arg(accepted).arg(comm.errorString())));
    QVERIFY2(comm.pendingBytes() > MSComm::kMaxPendingBytes - 10 &&
                 comm.pendingBytes() <= MSComm::kMaxPendingBytes,
             qPrintable(QString::number(comm.pendingBytes())));
    QVERIFY2(comm.errorString().contains(QStringLiteral("takes no bytes")),
             qPrintable(comm.errorString()));
    QVERIFY(stalled.wait(3 * MSComm::kStallMs));
    QCOMPARE(stalled.at(0).at(0).toString(), pty.slavePath());
    QCOMPARE(stalled.at(0).at(1).toLongLong(), comm.pendingBytes());
    QVERIFY(!comm.Output(kRun));
    QVERIFY(!stalled.wait(2 * MSComm::kStallMs)); // once per stall

    const QByteArray frame(reinterpret_cast<const char *>(kRun), sizeof kRun);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += pty.readNow(), comm.pendingBytes() == 0), 10000);
    QVERIFY(resumed.count() >= 1); // the device takes bytes again
    QCOMPARE(resumed.first().at(0).toString(), pty.slavePath());
    QVERIFY(comm.Output(kRun));
    ++accepted;
    QTRY_COMPARE_WITH_TIMEOUT(received += pty.readNow(), frame.repeated(accepted), 10000);
    QCOMPARE(stalled.count(), 1);
}

QTEST_GUILESS_MAIN(tst_MSComm)
#include "tst_mscomm.moc"
