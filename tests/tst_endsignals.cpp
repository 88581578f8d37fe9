// SPDX-License-Identifier: MIT
// The window ended by a signal ends as its close does: the real program on the virtual board, on
// an X display of its own, connected by the keys an operator presses, its receive log and trace
// grown past what they keep in memory; then the signal, and what is left of the run: the exit
// status, the port's lock file, the spool files, and whether the next client opens the board.

#include "boardprocess.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 10'000; // longest wait for a program; normally well under a second
constexpr int kKilled = -1;     // the row's status: the process was ended by the signal itself

// The standard output of xdotool run with `arguments`, or nullopt when it failed or did not end in
// time (its --sync waits for a window without a bound of its own).
std::optional<QString> xdotool(const QStringList &arguments)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(kWaitMs)) {
        run.kill();
        run.waitForFinished();
        return std::nullopt;
    }
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

// The lock file Qt Serial Port keeps for the device at `path` while it has it open.
QString lockFileFor(const QString &path)
{
    const QString name = QStringLiteral("LCK..") + QString(path).replace(u'/', u'_');
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")})
        if (QFileInfo::exists(dir + u'/' + name))
            return dir + u'/' + name;
    return {};
}

qint64 lockOwner(const QString &lockFile)
{
    QFile f(lockFile);
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toLongLong() : 0;
}

// A byte string of `count` bytes in the control channel's hex.
QString hexBytes(int count)
{
    QStringList bytes;
    for (int i = 0; i < count; ++i)
        bytes << QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0'));
    return bytes.join(u' ');
}

} // namespace

class tst_EndSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void endsAsItsClose_data();
    void endsAsItsClose();

private:
    QString m_console = QStringLiteral(PELX_CONSOLE_PROGRAM);
};

void tst_EndSignals::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (scripts/setup.sh)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display: ctest runs this test on one of its own (scripts/xvfb.sh)");
}

void tst_EndSignals::endsAsItsClose_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("inDialog");     // sent while the load dialog is open
    QTest::addColumn<bool>("hupIgnored");   // started with SIGHUP ignored, as nohup does
    QTest::addColumn<bool>("whileStopped"); // sent while the process is stopped, then continued
    QTest::addColumn<int>("status");

    QTest::addRow("SIGTERM") << QList<int>{SIGTERM} << false << false << false << 143;
    QTest::addRow("SIGHUP") << QList<int>{SIGHUP} << false << false << false << 129;
    QTest::addRow("SIGINT") << QList<int>{SIGINT} << false << false << false << 130;
    // Any other signal that would end it without a fault of its own: Ctrl+\, a stray one.
    QTest::addRow("SIGQUIT") << QList<int>{SIGQUIT} << false << false << false << 131;
    QTest::addRow("SIGUSR1") << QList<int>{SIGUSR1} << false << false << false << 138;
    QTest::addRow("SIGTERM inside the load dialog")
        << QList<int>{SIGTERM} << true << false << false << 143;
    // The SIGHUP is never caught: the SIGTERM after it gives the status.
    QTest::addRow("SIGHUP ignored by nohup, then SIGTERM")
        << QList<int>{SIGHUP, SIGTERM} << false << true << false << 143;
    // A broken pipe and a file-size limit end nothing: the SIGTERM after them gives the status.
    QTest::addRow("SIGPIPE and SIGXFSZ, then SIGTERM")
        << QList<int>{SIGPIPE, SIGXFSZ, SIGTERM} << false << false << false << 143;
    // Both arrive before the first is served: the second ends the program at once.
    QTest::addRow("a second signal before the first is served")
        << QList<int>{SIGTERM, SIGINT} << false << false << true << kKilled;
}

void tst_EndSignals::endsAsItsClose()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, inDialog);
    QFETCH(bool, hupIgnored);
    QFETCH(bool, whileStopped);
    QFETCH(int, status);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString link = work.filePath(QStringLiteral("board"));
    const QString temp = work.filePath(QStringLiteral("tmp"));
    const QString runtime = work.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(temp) && QDir().mkdir(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    BoardProcess board;
    QVERIFY(board.start(link));

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PELX_COM1"), link);
    env.insert(QStringLiteral("TMPDIR"), temp); // the spool files go here
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // libxkbcommon-x11 hands strndup an X atom's name that is not terminated within its buffer;
    // a sanitized build's strict string checks take that system library's habit for an overflow.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) +
                       QStringLiteral(":strict_string_checks=0"));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (hupIgnored)
        console.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    console.start(m_console, {});
    QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));
    const qint64 pid = console.processId();
    // The lock file of a run that died is removed here: no test leaves one behind.
    const auto cleanup = qScopeGuard([&] {
        if (console.state() != QProcess::NotRunning) {
            console.kill();
            console.waitForFinished();
        }
        if (const QString left = lockFileFor(link); !left.isEmpty() && lockOwner(left) == pid)
            QFile::remove(left);
        board.stop();
    });

    // "连 接" by the keys an operator would press: the port field has the focus and holds 1.
    const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(pid), QStringLiteral("--name"),
                                    QStringLiteral("PELX-RS485")})
                               .value_or(QString())
                               .section(u'\n', 0, 0);
    QVERIFY2(!window.isEmpty(), "the console's window did not appear");
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                      QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")}));
    QString lockFile;
    QVERIFY2(pelx::test::waitUntil([&] {
                 lockFile = lockFileFor(link);
                 return !lockFile.isEmpty() && lockOwner(lockFile) == pid;
             }, 10s, 20ms),
             "the console did not open the board (no lock file of its own)");

    // Enough bytes that the receive log and the trace keep their older part on disk. Where the
    // system has unnamed temporary files (Linux), only the receive log's lock file beside its
    // spool shows in the folder; elsewhere the spool files do too.
    const QDir tempDir(temp);
    const auto spooled = [&] {
        return !tempDir.entryList({QStringLiteral("pelx-receivelog-*")}, QDir::Files).isEmpty();
    };
    const QString chunk = QStringLiteral("stale ") + hexBytes(2000);
    for (int i = 0; i < 400 && !spooled(); ++i)
        QVERIFY(board.control(chunk).startsWith(QLatin1String("ok ")));
    QVERIFY2(pelx::test::waitUntil(spooled, 10s, 20ms), "the receive log kept nothing on disk");

    if (inDialog) {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")}));
        QVERIFY2(xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid), QStringLiteral("--name"),
                           QStringLiteral("从文件载入参数")}),
                 "the load dialog did not open");
    }

    if (whileStopped)
        ::kill(pid_t(pid), SIGSTOP);
    for (const int signal : sent)
        ::kill(pid_t(pid), signal);
    if (whileStopped)
        ::kill(pid_t(pid), SIGCONT);
    QVERIFY2(console.waitForFinished(kWaitMs), "the console did not end");
    if (status == kKilled) {
        QCOMPARE(console.exitStatus(), QProcess::CrashExit);
        return;
    }
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), status);

    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile + QStringLiteral(" is left")));
    const QStringList left = tempDir.entryList({QStringLiteral("pelx-*")},
                                               QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    // The next client opens the board.
    QProcess next;
    next.start(QStringLiteral(PELX_PROGRAM), {QStringLiteral("--port"), link, QStringLiteral("read")});
    QVERIFY(next.waitForFinished(kWaitMs));
    QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0,
             next.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(tst_EndSignals)
#include "tst_endsignals.moc"
