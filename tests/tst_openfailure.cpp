// SPDX-License-Identifier: MIT
// Why the connect action could not open a device, as Linux tells it (openfailure.h): what does
// not exist, what is no serial port, who holds a port, and a lock file that a process gone left.

#include "connect.h"
#include "mscomm.h"
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace pelx;
using Kind = OpenFailure::Kind;

namespace {

// The lock file Qt Serial Port keeps for `device` under /run/lock, where a program that is
// killed while it holds the port leaves it.
QString lockFileFor(const QString &device)
{
    QString name = device.startsWith(u"/dev/") ? device.mid(5) : device;
    return QStringLiteral("/run/lock/LCK..") + name.replace(u'/', u'_');
}

// Writes a lock file in the form Qt Serial Port writes it: process, program, host.
bool writeLock(const QString &path, qint64 pid, const QByteArray &program, const QByteArray &host)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(QByteArray::number(pid) + '\n' + program + '\n' + host + '\n') > 0;
}

} // namespace

class tst_OpenFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsNoSerialPort_data();
    void whatIsNoSerialPort();
    void aPortHeldNamesItsProcess();
    void aLockOfAProcessGoneIsRemoved();
    void aLockFileThatCannotBeWrittenIsSaid();
};

void tst_OpenFailure::whatIsNoSerialPort_data()
{
    QTest::addColumn<QString>("device"); // "FILE": a plain file of the test's
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("english");
    QTest::addRow("missing") << "/dev/pelx-no-such-device" << int(Kind::Missing)
                             << "/dev/pelx-no-such-device does not exist";
    QTest::addRow("plain file") << "FILE" << int(Kind::NotSerialPort) << "not a serial port: ";
    QTest::addRow("a device, no tty") << "/dev/null" << int(Kind::NotSerialPort)
                                      << "not a serial port: /dev/null";
}

void tst_OpenFailure::whatIsNoSerialPort()
{
    QFETCH(QString, device);
    QFETCH(int, kind);
    QFETCH(QString, english);
    QTemporaryDir dir;
    if (device == u"FILE") {
        device = dir.filePath(QStringLiteral("plain"));
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    MSComm comm;
    const ConnectResult r = Connect(comm, device);
    QCOMPARE(r.outcome, ConnectResult::Outcome::OpenFailed);
    QCOMPARE(int(r.failure.kind), kind);
    QCOMPARE(r.failure.device, device);
    QVERIFY2(ExplainOpenFailure(r.failure).contains(english), qPrintable(ExplainOpenFailure(r.failure)));
}

// A port whose lock file names a process that runs: that process is named.
void tst_OpenFailure::aPortHeldNamesItsProcess()
{
    PtyPair line;
    QVERIFY(line.isValid());
    QProcess holder; // stands for the program that holds the port
    holder.start(QStringLiteral("cat"), QStringList());
    QVERIFY(holder.waitForStarted());
    const auto stop = qScopeGuard([&] {
        holder.closeWriteChannel();
        holder.waitForFinished();
    });
    const QString lock = lockFileFor(line.slavePath());
    if (!writeLock(lock, holder.processId(), "cat", QSysInfo::machineHostName().toLocal8Bit()))
        QSKIP("/run/lock is not writable here");
    const auto removeLock = qScopeGuard([&] { QFile::remove(lock); });
    MSComm comm;
    const ConnectResult r = Connect(comm, line.slavePath());
    QCOMPARE(r.outcome, ConnectResult::Outcome::OpenFailed);
    QCOMPARE(r.failure.kind, Kind::InUse);
    QCOMPARE(r.failure.pid, holder.processId());
    QCOMPARE(r.failure.process, QStringLiteral("cat"));
    QVERIFY(QFile::exists(lock)); // a live process's lock stays
}

// A lock file whose process has gone, and which Qt does not take for stale (it names another
// host), keeps every open out until it is removed: the connect removes it and opens.
void tst_OpenFailure::aLockOfAProcessGoneIsRemoved()
{
    PtyPair line;
    QVERIFY(line.isValid());
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForFinished());
    const qint64 pid = gone.processId();
    const QString lock = lockFileFor(line.slavePath());
    if (!writeLock(lock, pid, "someprogram", "pelx-another-host"))
        QSKIP("/run/lock is not writable here");
    const auto removeLock = qScopeGuard([&] { QFile::remove(lock); });

    // What the diagnosis alone says, before anything is removed.
    const OpenFailure f =
        DiagnoseOpenFailure(line.slavePath(), QStringLiteral("Permission error while locking the device"));
    QCOMPARE(f.kind, Kind::StaleLock);
    QCOMPARE(f.lockFile, QFileInfo(lock).canonicalFilePath());
    QVERIFY2(ExplainOpenFailure(f).contains(QStringLiteral("sudo rm ") + f.lockFile),
             qPrintable(ExplainOpenFailure(f)));

    MSComm comm;
    const ConnectResult r = Connect(comm, line.slavePath());
    QCOMPARE(r.outcome, ConnectResult::Outcome::Opened);
    QVERIFY(comm.PortOpen());
}

// Under a file-size limit too small for the lock file, the open fails before the device is
// touched: that is what is said, not the other program that has the device open (here, as the
// virtual board does, a process holding the pseudo-terminal's own end).
void tst_OpenFailure::aLockFileThatCannotBeWrittenIsSaid()
{
    PtyPair line;
    QVERIFY(line.isValid());
    QProcess other;
    other.setStandardInputFile(line.slavePath());
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(other.waitForStarted());
    const auto stop = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
    });

    struct rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto ignored = ::signal(SIGXFSZ, SIG_IGN); // as the programs have it
    struct rlimit none = before;
    none.rlim_cur = 0;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
    MSComm comm;
    const ConnectResult r = Connect(comm, line.slavePath());
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, ignored);

    QCOMPARE(r.outcome, ConnectResult::Outcome::OpenFailed);
    QCOMPARE(r.failure.kind, Kind::LockNotWritten);
    QCOMPARE(r.failure.sizeLimit, 0);
    QCOMPARE(ExplainOpenFailure(r.failure),
             QStringLiteral("cannot write the lock file of port %1: the file size limit "
                            "(ulimit -f) is 0 bytes")
                 .arg(line.slavePath()));
    QVERIFY(!QFileInfo::exists(lockFileFor(line.slavePath())));
    // With the limit gone the same port opens.
    QCOMPARE(Connect(comm, line.slavePath()).outcome, ConnectResult::Outcome::Opened);
}

QTEST_GUILESS_MAIN(tst_OpenFailure)
#include "tst_openfailure.moc"
