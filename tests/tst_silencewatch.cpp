// SPDX-License-Identifier: MIT
// Silence told (silencewatch.h): a frame without an answer shows one hint per silent streak.

#include "connectionlamp.h"
#include "consolerig.h"
#include "hintballoon.h"
#include "look.h"
#include "tracemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

bool isSilenceHint(const QString &text)
{
    return text.contains(QStringLiteral("板卡没有应答"));
}

qsizetype silenceHints(const QSignalSpy &hints)
{
    return std::count_if(hints.begin(), hints.end(), [](const QList<QVariant> &h) {
        return isSilenceHint(h.at(1).toString());
    });
}

} // namespace

class tst_SilenceWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void silenceIsToldOncePerStreak();
    void answeredFrameIsNotSilence();
    void reopenedPortStartsANewStreak();
    void lateAnswerIsToldAsSlow();
};

// A board that answers after the wait is slow, not miswired: the silence hint goes, and one that
// says how late the answer came takes its place.
void tst_SilenceWatch::lateAnswerIsToldAsSlow()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command35"));
    QVERIFY(rig.hints.wait(5000));
    QVERIFY(isSilenceHint(rig.lastHint()));
    QCOMPARE(rig.window.linkState(), LinkState::NoAnswer);
    QVERIFY(rig.pty.write(QByteArray::fromHex("ffef0003")));
    QVERIFY(rig.hints.wait(5000));
    QVERIFY2(rig.lastHint().contains(u"板卡应答慢"_s) && !isSilenceHint(rig.lastHint()),
             qPrintable(rig.lastHint()));
    QCOMPARE(rig.lastHintAt(), rig.ui.Command35);
    static const QRegularExpression late(u"命令发出 ([0-9]+) 毫秒后"_s);
    const auto m = late.match(rig.lastHint());
    QVERIFY(m.hasMatch());
    QVERIFY(m.captured(1).toInt() >= SilenceWatch::kSilenceMs);
    QCOMPARE(rig.window.linkState(), LinkState::Connected);
}

void tst_SilenceWatch::silenceIsToldOncePerStreak()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QElapsedTimer clock;
    clock.start();
    rig.click(QStringLiteral("Command6"));
    QVERIFY(rig.hints.wait(5000));
    QVERIFY(clock.elapsed() >= SilenceWatch::kSilenceMs);
    QVERIFY(isSilenceHint(rig.lastHint()));
    QCOMPARE(rig.lastHintAt(), rig.ui.Command6); // beside the button that sent
    for (const char *check : {"A、B", "设备ID号 1", "9600", "8N1"})
        QVERIFY2(rig.lastHint().contains(QString::fromUtf8(check)), check);
    QCOMPARE(look::FaceColour(rig.ui.Command6), look::kGreen);
    QCOMPARE(rig.window.comm().RThreshold(), 7);

    // The line stays silent: the streak goes on, and nothing more is said.
    rig.click(QStringLiteral("Command7"));
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 1);

    // One byte ends the streak, and takes the hint away that it makes untrue (the board is told
    // as slow instead); the next silent frame is told again.
    const HintBalloon &balloon = rig.window.hintBalloon();
    QVERIFY(!balloon.isHidden());
    QCOMPARE(balloon.text(), rig.lastHint());
    QSignalSpy bytes(&rig.window.comm(), &MSComm::bytesReceived);
    rig.pty.write(QByteArray(1, '\x0a'));
    QVERIFY(bytes.wait());
    QVERIFY2(balloon.text().contains(u"板卡应答慢"_s), qPrintable(balloon.text()));
    rig.click(QStringLiteral("Command22"));
    QVERIFY(rig.hints.wait(5000));
    QCOMPARE(silenceHints(rig.hints), 2);
    QCOMPARE(rig.lastHintAt(), rig.ui.Command22);

    TraceModel &trace = rig.console.trace().model();
    trace.publish();
    int silentLines = 0;
    for (int r = 0; r < trace.rowCount(); ++r)
        silentLines += trace.line(r).kind == TraceLine::Kind::Silence;
    QCOMPARE(silentLines, 2);
}

void tst_SilenceWatch::answeredFrameIsNotSilence()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    for (const char *button : {"Command8", "Command25", "Command19"}) {
        rig.click(QString::fromLatin1(button));
        QCOMPARE(rig.wire().size(), 10);
        rig.pty.write(QByteArray::fromHex("ffef0103030000"));
    }
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 0);
    // A refused action starts no wait either.
    rig.setText(QStringLiteral("Text9"), QStringLiteral("-1"));
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.hints.count(), 1);
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 0);
}

// The line went silent and then the port was lost: once the operator connects again, the first
// silent frame on the new port is told, not taken for the old streak.
void tst_SilenceWatch::reopenedPortStartsANewStreak()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command6"));
    QVERIFY(rig.hints.wait(5000));
    QCOMPARE(silenceHints(rig.hints), 1);

    QSignalSpy lost(&rig.window.comm(), &MSComm::portLost);
    rig.pty.closeMaster();
    QVERIFY(lost.wait(5000));
    PtyPair replugged;
    qputenv("PELX_COM1", replugged.slavePath().toLocal8Bit());
    rig.ui.Command1->click();
    qunsetenv("PELX_COM1");
    QVERIFY(rig.window.comm().PortOpen());

    rig.click(QStringLiteral("Command7"));
    QTRY_COMPARE_WITH_TIMEOUT(silenceHints(rig.hints), 2, 5000);
    QCOMPARE(rig.lastHintAt(), rig.ui.Command7);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_SilenceWatch t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_silencewatch.moc"
