// SPDX-License-Identifier: MIT
// The receive log's buffer without a window: display cap, history on disk and its bound, and
// the spool files' lifetime.

#include "logbuffer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QTest>

using namespace pelx;

namespace {

// `count` entries of received bytes 0, 1, 2, ... as the receive handler writes them.
QString hexLog(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString::number(i % 256, 16).toUpper() + u' ';
    return out;
}

QSet<QString> spoolFiles()
{
    const QStringList names =
        QDir::temp().entryList({QStringLiteral("pelx-receivelog-*")}, QDir::Files | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

class tst_LogBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayAndHistory();
    void historyIsBoundedOnDisk();
    void memoryIsBoundedByTheCap();
    void spoolFilesGoWithTheLog();
    void leftoversOfACrashAreRemoved();
};

// The display keeps the newest whole entries; what leaves it is still in the history, and the
// history streamed out equals it.
void tst_LogBuffer::displayAndHistory()
{
    LogBuffer log(50);
    QString all;
    qsizetype left = 0;
    for (int i = 0; i < 400; ++i) {
        const QString chunk = hexLog(1 + i % 7);
        left += log.append(chunk);
        all += chunk;
        QVERIFY(log.length() <= 50);
        QVERIFY(all.endsWith(log.displayed()));
    }
    QCOMPARE(left, all.size() - log.length());
    QCOMPARE(log.historyText(), all);
    QByteArray streamed;
    QBuffer out(&streamed);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(log.writeHistory(out));
    QCOMPARE(streamed, all.toUtf8());
    QCOMPARE(log.droppedLength(), 0);

    log.append(u"1\r\n2\t");
    QVERIFY(log.displayed().endsWith(u"1 2 "));
    log.clear();
    QCOMPARE(log.historyText(), QString());
}

// Past its cap on disk the history drops its oldest entries, keeps most of the cap, and says so
// in its first line.
void tst_LogBuffer::historyIsBoundedOnDisk()
{
    constexpr qint64 historyCap = 8 * 1024; // bytes
    LogBuffer log(100, historyCap);
    QString all;
    for (int i = 0; i < 3000; ++i) {
        const QString chunk = hexLog(10);
        log.append(chunk);
        all += chunk;
    }
    QVERIFY(log.droppedLength() > 0);
    const QString history = log.historyText();
    const QString note = log.droppedNote();
    QVERIFY(note.contains(QString::number(log.droppedLength())));
    QVERIFY(history.startsWith(note));
    const QString kept = history.sliced(note.size());
    QCOMPARE(kept.size() + log.droppedLength(), all.size());
    QVERIFY(all.endsWith(kept));
    QVERIFY(kept.size() - log.length() <= historyCap);
    QVERIFY(kept.size() - log.length() >= historyCap * 7 / 8 - 30);
    QCOMPARE(all.at(all.size() - kept.size() - 1), u' '); // whole entries only
}

// However long the traffic, the display's string keeps no more than the cap and its slack, and
// the display stays the newest text; an edit at the display's start does not undo that.
void tst_LogBuffer::memoryIsBoundedByTheCap()
{
    constexpr qsizetype cap = 100'000;
    constexpr qsizetype bound = cap + cap / 8 + 4096;
    LogBuffer log(cap, 1024 * 1024);
    QString recent;
    for (int i = 0; i < 60'000; ++i) {
        const QString chunk = hexLog(i % 50 == 0 ? 256 : 10);
        log.append(chunk);
        recent += chunk;
        if (recent.size() > 2 * cap)
            recent.remove(0, cap);
        QVERIFY2(log.reserved() <= bound, qPrintable(QString::number(log.reserved())));
        if (i % 5000 == 0) {
            QVERIFY(recent.endsWith(log.displayed()));
            QVERIFY(log.length() <= cap);
        }
        if (i == 30'000)
            log.remove(0, 3); // as a Backspace over a selection at the display's start
    }
    QVERIFY(recent.endsWith(log.displayed()));
}

void tst_LogBuffer::spoolFilesGoWithTheLog()
{
    const QSet<QString> before = spoolFiles();
    QSet<QString> ours;
    {
        LogBuffer log(10);
        log.append(hexLog(100));
        ours = spoolFiles() - before;
        QVERIFY(!ours.isEmpty()); // a spool file and its lock
        log.clear();
        QVERIFY((spoolFiles() & ours).isEmpty());
        log.append(hexLog(100));
        ours = spoolFiles() - before;
        QVERIFY(!ours.isEmpty());
    }
    QVERIFY((spoolFiles() & ours).isEmpty());
}

// A console that crashed leaves its spool and its lock behind; the next one removes them, and
// leaves those of a console still running alone.
void tst_LogBuffer::leftoversOfACrashAreRemoved()
{
    // A process that has ended: this program listing its test functions, which every platform
    // can start (no system command is the same everywhere).
    QProcess gone;
    gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY2(gone.waitForStarted(), qPrintable(gone.errorString()));
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QCOMPARE(gone.exitStatus(), QProcess::NormalExit);
    const QDir temp = QDir::temp();
    const QString tag = QStringLiteral("testcrash%1").arg(QCoreApplication::applicationPid());
    QFile lock(temp.filePath(QStringLiteral("pelx-receivelog-%1.lock").arg(tag)));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // As a lock file holds its owner: process id, program, host, machine and boot.
    lock.write(QByteArray::number(deadPid) + "\npelx-console\n" +
               QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
               QSysInfo::bootUniqueId() + '\n');
    lock.close();
    QFile spool(temp.filePath(QStringLiteral("pelx-receivelog-%1-AbCdEf.txt").arg(tag)));
    QVERIFY(spool.open(QIODevice::WriteOnly));
    spool.write("FF EF ");
    spool.close();

    LogBuffer running(10);
    running.append(hexLog(100));

    LogBuffer::RemoveLeftovers();
    // Another console starting at the same moment may be the one that takes the dead lock and
    // removes the spool; either way it goes, and at once.
    QTRY_VERIFY_WITH_TIMEOUT(!spool.exists() && !lock.exists(), 5000);
    QCOMPARE(running.historyText(), hexLog(100)); // its spool is still there
}

QTEST_GUILESS_MAIN(tst_LogBuffer)
#include "tst_logbuffer.moc"
