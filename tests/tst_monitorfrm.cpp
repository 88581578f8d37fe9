// SPDX-License-Identifier: MIT
// The window on a line: a pseudo-terminal whose other end the test holds (consolerig.h). What is
// sent before and after connecting, the hints, every button's frame, colours and thresholds as
// replies come, and a port that vanishes. The form itself is tested in tst_form.cpp.

#include "consolerig.h"
#include "look.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>

using namespace pelx;

class tst_Monitorfrm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingSentBeforeConnect();
    void connectHints();
    void deviceIdOnTheWire_data();
    void deviceIdOnTheWire();
    void everyButtonFrame_data();
    void everyButtonFrame();
    void stoppedActionsKeepColoursAndSayWhy_data();
    void stoppedActionsKeepColoursAndSayWhy();
    void acknowledgementButtonsTurnRedAfterSending();
    void readButtonsResetOnlyTheirPair();
    void readParametersRaisesThreshold();
    void speedSliderWritesTextOnly();
    void vanishedPortTellsAndReconnects();
};

void tst_Monitorfrm::nothingSentBeforeConnect()
{
    ConsoleRig rig;
    for (const char *name : {"Command6", "Command7", "Command22", "Command23", "Command8",
                             "Command19", "Command35", "Command25"}) {
        rig.click(QString::fromLatin1(name));
        QVERIFY(rig.lastHint().contains(QStringLiteral("串口未连接")));
        QCOMPARE(rig.lastHintAt()->objectName(), QString::fromLatin1(name));
    }
    QCOMPARE(rig.window.Command8->styleSheet().contains(QStringLiteral("#00ff00")), true);
    QCOMPARE(rig.window.comm().RThreshold(), 7);
    QVERIFY(rig.pty.readNow().isEmpty());
}

void tst_Monitorfrm::connectHints()
{
    ConsoleRig rig;
    rig.setText(QStringLiteral("Text2"), QStringLiteral("0"));
    rig.click(QStringLiteral("Command1"));
    QVERIFY(!rig.window.comm().PortOpen());
    QVERIFY(rig.lastHint().contains(QStringLiteral("不对应任何串口")));
    QCOMPARE(rig.lastHintAt(), rig.window.Text2);

    rig.setText(QStringLiteral("Text2"), QStringLiteral("40000"));
    rig.click(QStringLiteral("Command1"));
    QVERIFY(rig.lastHint().contains(QStringLiteral("超出范围")));

    qputenv("PELX_COM7", "/dev/pelx-no-such-device");
    rig.setText(QStringLiteral("Text2"), QStringLiteral("7"));
    rig.click(QStringLiteral("Command1"));
    qunsetenv("PELX_COM7");
    QVERIFY(rig.lastHint().contains(QStringLiteral("/dev/pelx-no-such-device")));
    QCOMPARE(rig.lastHintAt(), rig.window.Command1);

    QVERIFY(rig.connect());
    const auto before = rig.hints.count();
    rig.setText(QStringLiteral("Text2"), QStringLiteral("3"));
    rig.click(QStringLiteral("Command1"));
    QCOMPARE(rig.hints.count(), before + 1);
    QVERIFY(rig.lastHint().contains(rig.pty.slavePath()));
    QVERIFY(rig.window.comm().PortOpen());
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 01 03 09 00 00 00 00 b6"));
    QVERIFY(rig.pty.readNow().isEmpty()); // connect itself sends nothing
}

void tst_Monitorfrm::deviceIdOnTheWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing is sent
    QTest::addRow("0") << "0" << QByteArray("ff aa 00 03 09 00 00 00 00 b5");
    QTest::addRow("255") << "255" << QByteArray("ff aa ff 03 09 00 00 00 00 b4");
    QTest::addRow("empty") << "" << QByteArray("ff aa 00 03 09 00 00 00 00 b5");
    QTest::addRow("non-numeric") << "abc" << QByteArray("ff aa 00 03 09 00 00 00 00 b5");
    QTest::addRow("2.5") << "2.5" << QByteArray("ff aa 02 03 09 00 00 00 00 b7");
    QTest::addRow("3.5") << "3.5" << QByteArray("ff aa 04 03 09 00 00 00 00 b9");
    QTest::addRow("256") << "256" << QByteArray();
    QTest::addRow("-1") << "-1" << QByteArray();
}

void tst_Monitorfrm::deviceIdOnTheWire()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.setText(QStringLiteral("Text9"), text);
    rig.click(QStringLiteral("Command6"));
    if (frame.isEmpty()) {
        QVERIFY(rig.pty.read(1, 200).isEmpty());
        QCOMPARE(rig.lastHintAt(), rig.window.Text9);
        QVERIFY(rig.lastHint().contains(QStringLiteral("设备ID号")));
        QVERIFY(rig.lastHint().contains(QStringLiteral("0～255")));
    } else {
        QCOMPARE(rig.wire().toHex(' '), frame);
        QVERIFY(rig.hints.isEmpty());
    }
}

void tst_Monitorfrm::everyButtonFrame_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    const auto row = [](const char *button, const char *frame) {
        QTest::addRow("%s", button) << QString::fromLatin1(button) << QByteArray(frame);
    };
    row("Command7", "ff aa 01 03 06 00 00 00 00 b3");
    row("Command22", "ff aa 01 03 07 00 00 00 00 b4");
    row("Command23", "ff aa 01 03 08 00 00 00 00 b5");
    row("Command6", "ff aa 01 03 09 00 00 00 00 b6");
    row("Command10", "ff aa 01 00 0c 05 00 00 00 bb");
    row("Command11", "ff aa 01 00 0c 05 01 00 00 bc");
    row("Command9", "ff aa 01 00 0c 05 02 00 00 bd");
    row("Command12", "ff aa 01 00 0c 05 03 00 00 be");
    row("Command13", "ff aa 01 00 0c 05 04 00 00 bf");
    row("Command14", "ff aa 01 00 0c 05 05 00 00 c0");
    row("Command17", "ff aa 01 00 0c 05 06 00 00 c1");
    row("Command18", "ff aa 01 00 0c 05 07 00 00 c2");
    row("Command19", "ff aa 01 00 0c 05 08 00 00 c3");
    row("Command36", "ff aa 01 00 0c 05 09 00 00 c4");
    row("Command16", "ff aa 01 03 01 08 00 b4 00 6a");
    row("Command26", "ff aa 01 03 04 01 32 00 00 e4");
    row("Command15", "ff aa 01 03 05 14 00 c8 00 8e");
    row("Command8", "ff aa 01 03 03 40 06 00 00 f6");
    row("Command27", "ff aa 01 03 0c 00 00 00 00 b9");
    row("Command29", "ff aa 01 03 0a 00 00 00 00 b7");
    row("Command28", "ff aa 01 03 0b 01 00 00 00 b9");
    row("Command30", "ff aa 01 03 0d 00 00 00 00 ba");
    row("Command34", "ff aa 01 03 0e 00 00 00 00 bb");
    row("Command35", "ff aa 01 03 0f 00 00 00 00 bc");
    row("Command32", "ff aa 01 03 02 00 00 00 00 af");
    row("Command24", "ff aa bd 01 00 00 00 00 00 67");
    row("Command25", "ff aa be 00 00 00 00 00 00 67");
}

void tst_Monitorfrm::everyButtonFrame()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    const QColor face = look::FaceColour(rig.child<QPushButton>(button));
    rig.click(button);
    QCOMPARE(rig.wire().toHex(' '), frame);
    QVERIFY(rig.hints.isEmpty());
    // Only the two acknowledgement buttons change colour when clicked.
    if (button != u"Command8" && button != u"Command34")
        QCOMPARE(look::FaceColour(rig.child<QPushButton>(button)), face);
}

void tst_Monitorfrm::stoppedActionsKeepColoursAndSayWhy_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("named"); // what the hint names
    QTest::addRow("distance too large") << "Text6"
                                        << "16777216"
                                        << "Command8"
                                        << "运行距离";
    QTest::addRow("distance remainder") << "Text6"
                                        << "255.6"
                                        << "Command8"
                                        << "运行距离";
    QTest::addRow("save with bad ID") << "Text9"
                                      << "256"
                                      << "Command34"
                                      << "设备ID号";
    QTest::addRow("read-back with bad ID") << "Text9"
                                           << "-1"
                                           << "Command35"
                                           << "设备ID号";
    QTest::addRow("IN3/IN4 with bad ID") << "Text9"
                                         << "256"
                                         << "Command19"
                                         << "设备ID号";
    QTest::addRow("step angle") << "Text1"
                                << "2.56"
                                << "Command16"
                                << "步进角";
    QTest::addRow("subdivision") << "Text3"
                                 << "32768"
                                 << "Command16"
                                 << "细分数";
    QTest::addRow("speed") << "Text7"
                           << "32768"
                           << "Command15"
                           << "运行速度";
    QTest::addRow("ramp") << "Text11"
                          << "-1"
                          << "Command15"
                          << "加减频率";
    QTest::addRow("start frequency") << "Text10"
                                     << "1e400"
                                     << "Command26"
                                     << "启动频率";
    QTest::addRow("run mode") << "Text13"
                              << "256"
                              << "Command29"
                              << "运行模式";
}

void tst_Monitorfrm::stoppedActionsKeepColoursAndSayWhy()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QString, named);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    look::SetFill(rig.window.Shape1, look::kRed);
    rig.setText(field, text);
    rig.click(button);
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    QCOMPARE(rig.lastHintAt(), rig.child(field));
    QVERIFY2(rig.lastHint().contains(named), qPrintable(rig.lastHint()));
    QCOMPARE(look::FaceColour(rig.window.Command8), look::kGreen);
    QCOMPARE(look::FaceColour(rig.window.Command34), look::kGreen);
    QCOMPARE(look::Fill(rig.window.Shape1), look::kRed);
    QCOMPARE(rig.window.comm().RThreshold(), 7);
}

void tst_Monitorfrm::acknowledgementButtonsTurnRedAfterSending()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command8"));
    QCOMPARE(look::FaceColour(rig.window.Command8), look::kRed);
    rig.click(QStringLiteral("Command8")); // again while red: sent again, stays red
    QCOMPARE(rig.wire(20).size(), 20);
    QCOMPARE(look::FaceColour(rig.window.Command8), look::kRed);
    QCOMPARE(look::FaceColour(rig.window.Command34), look::kGreen);
    rig.click(QStringLiteral("Command34"));
    QCOMPARE(look::FaceColour(rig.window.Command34), look::kRed);
    QCOMPARE(rig.wire().size(), 10);
}

void tst_Monitorfrm::readButtonsResetOnlyTheirPair()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    Monitorfrm &w = rig.window;
    for (QFrame *s : {w.Shape1, w.Shape2, w.Shape3, w.Shape4})
        look::SetFill(s, look::kRed);
    rig.click(QStringLiteral("Command19"));
    QCOMPARE(look::Fill(w.Shape1), look::kWhite);
    QCOMPARE(look::Fill(w.Shape2), look::kWhite);
    QCOMPARE(look::Fill(w.Shape3), look::kRed);
    QCOMPARE(look::Fill(w.Shape4), look::kRed);
    rig.click(QStringLiteral("Command36"));
    QCOMPARE(look::Fill(w.Shape3), look::kWhite);
    QCOMPARE(look::Fill(w.Shape4), look::kWhite);
    // LED and output buttons change no colour.
    look::SetFill(w.Shape1, look::kRed);
    rig.click(QStringLiteral("Command9"));
    rig.click(QStringLiteral("Command11"));
    QCOMPARE(look::Fill(w.Shape1), look::kRed);
}

void tst_Monitorfrm::readParametersRaisesThreshold()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.window.comm().RThreshold(), 37);
    QCOMPARE(rig.wire().size(), 10);
}

void tst_Monitorfrm::speedSliderWritesTextOnly()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.window.HScroll1->setValue(rig.window.HScroll1->maximum());
    QCOMPARE(rig.window.Text7->text(), QStringLiteral("20000"));
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    rig.click(QStringLiteral("Command15"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 01 03 05 14 00 20 4e 34"));
    // Typing in the speed field leaves the slider where it is.
    rig.setText(QStringLiteral("Text7"), QStringLiteral("5"));
    QCOMPARE(rig.window.HScroll1->value(), 20000);
}

void tst_Monitorfrm::vanishedPortTellsAndReconnects()
{
    ReplugPort port;
    qputenv("PELX_COM1", port.path().toLocal8Bit());

    Monitorfrm w;
    QSignalSpy hints(&w, &Monitorfrm::hintShown);
    w.Command1->click();
    QVERIFY(w.comm().PortOpen());

    port.unplug();
    QVERIFY(hints.wait());
    QVERIFY(hints.last().at(1).toString().contains(QStringLiteral("已断开")));
    QVERIFY(!w.comm().PortOpen());
    w.Command6->click();
    QVERIFY(hints.last().at(1).toString().contains(QStringLiteral("串口未连接")));

    QVERIFY(port.plugIn());
    w.Command1->click();
    QVERIFY(w.comm().PortOpen());
    w.Command6->click();
    QCOMPARE(port.pty().read(10).size(), 10);
    qunsetenv("PELX_COM1");
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Monitorfrm t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_monitorfrm.moc"
