// SPDX-License-Identifier: MIT
// The window on a line: a pseudo-terminal whose other end the test holds (consolerig.h). What is
// sent before and after connecting, the hints, every button's frame, colours and thresholds as
// replies come, a port that vanishes, the receive log's save dialog and the indicators' states as
// a screen reader hears them. The form itself is tested in tst_form.cpp.

#include "connectionlamp.h"
#include "consolerig.h"
#include "hintballoon.h"
#include "fieldconversions.h"
#include "look.h"
#include "parametertable.h"
#include "portnames.h"
#include "startblock.h"
#include "startfolder.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <numeric>

using namespace pelx;
using namespace Qt::StringLiterals;

class tst_Monitorfrm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingSentBeforeConnect();
    void connectHints();
    void portHeldByAnotherProgramNamesIt();
    void absentDevicesListThePorts_data();
    void absentDevicesListThePorts();
    void deviceIdOnTheWire_data();
    void deviceIdOnTheWire();
    void everyButtonFrame_data();
    void everyButtonFrame();
    void stoppedActionsKeepColoursAndSayWhy_data();
    void stoppedActionsKeepColoursAndSayWhy();
    void everyRangeEdgeThroughItsButton_data();
    void everyRangeEdgeThroughItsButton();
    void acknowledgementButtonsTurnRedAfterSending();
    void readButtonsResetOnlyTheirPair();
    void readParametersRaisesThreshold();
    void speedSliderWritesTextOnly();
    void vanishedPortTellsAndReconnects();
    void connectionStateStays();
    void unansweredReadBackLapses_data();
    void unansweredReadBackLapses();
    void readBackBytesInTimeComeWhole_data();
    void readBackBytesInTimeComeWhole();
    void arrivingBytesKeepTheThresholdRaised();
    void garbledReadBackSaysTheBoardAnswered();
    void doubtfulBlockTurnsTheLampYellow_data();
    void doubtfulBlockTurnsTheLampYellow();
    void stateLineNamesTheDevice_data();
    void stateLineNamesTheDevice();
    void stalledLineShowsUntilItMoves();
    void lapseWhileTheTraceHasTheFocus();
    void silenceHintWrapsWithinTheWindow();
    void clickOnAHintReachesTheControlBeneath();
    void logSaveDialogIsReadOnly();
    void indicatorsTellTheirState();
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
    QCOMPARE(look::FaceColour(rig.ui.Command8), look::kGreen);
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
    QCOMPARE(rig.lastHintAt(), rig.ui.Text2);

    rig.setText(QStringLiteral("Text2"), QStringLiteral("40000"));
    rig.click(QStringLiteral("Command1"));
    QVERIFY(rig.lastHint().contains(QStringLiteral("超出范围")));

    qputenv("PELX_COM7", "/dev/pelx-no-such-device");
    rig.setText(QStringLiteral("Text2"), QStringLiteral("7"));
    rig.click(QStringLiteral("Command1"));
    qunsetenv("PELX_COM7");
    QVERIFY(rig.lastHint().contains(QStringLiteral("/dev/pelx-no-such-device 不存在")));
    QCOMPARE(rig.lastHintAt(), rig.ui.Text2);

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

// A port that another program holds is told by that program's process, in the window's words,
// not as Qt's "Permission error while locking the device".
void tst_Monitorfrm::portHeldByAnotherProgramNamesIt()
{
    ConsoleRig rig;
    MSComm holder; // stands for the other program
    holder.setPortName(rig.pty.slavePath());
    QVERIFY(holder.setPortOpen(true));
    QVERIFY(!rig.connect());
    QCOMPARE(rig.lastHintAt(), rig.ui.Command1);
    QVERIFY2(rig.lastHint().contains(u"串口 %1 被进程 %2（"_s.arg(rig.pty.slavePath())
                                         .arg(QCoreApplication::applicationPid())) &&
                 rig.lastHint().contains(u"请先关闭那个程序"_s),
             qPrintable(rig.lastHint()));
    holder.setPortOpen(false);
    QVERIFY(rig.connect()); // once it lets go, the port is the console's
}

// A device name that names nothing says that the device does not exist and lists the ports
// present, rather than reading as port 0.
void tst_Monitorfrm::absentDevicesListThePorts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("says");
    QTest::addRow("a name as ttyUSB0") << "pelx-no-ttyUSB0" << "串口 /dev/pelx-no-ttyUSB0 不存在";
    QTest::addRow("COM3") << "COM3" << "串口 /dev/COM3 不存在";
    QTest::addRow("abc") << "abc" << "串口 /dev/abc 不存在";
    QTest::addRow("/dev/ttyS99") << "/dev/ttyS99" << "串口 /dev/ttyS99 不存在";
    QTest::addRow("empty") << "" << "没有输入串口号";
    QTest::addRow("blanks") << "   " << "没有输入串口号";
    QTest::addRow("0") << "0" << "串口号 0 不对应任何串口";
}

void tst_Monitorfrm::absentDevicesListThePorts()
{
    QFETCH(QString, typed);
    QFETCH(QString, says);
    ConsoleRig rig;
    rig.setText(QStringLiteral("Text2"), typed);
    rig.click(QStringLiteral("Command1"));
    QVERIFY(!rig.window.comm().PortOpen());
    QCOMPARE(rig.lastHintAt(), rig.ui.Text2);
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    // The ports present, asked when the hint is shown.
    const QList<PortListing> ports = AvailablePorts();
    if (ports.isEmpty())
        QVERIFY2(rig.lastHint().contains(u"当前没有串口"_s), qPrintable(rig.lastHint()));
    else
        QVERIFY2(rig.lastHint().contains(u"现有端口："_s + ports.first().portName),
                 qPrintable(rig.lastHint()));
    QCOMPARE(rig.window.linkState(), LinkState::NeverConnected);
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
        QCOMPARE(rig.lastHintAt(), rig.ui.Text9);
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
    look::SetFill(rig.ui.Shape1, look::kRed);
    rig.setText(field, text);
    rig.click(button);
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    QCOMPARE(rig.lastHintAt(), rig.child(field));
    QVERIFY2(rig.lastHint().contains(named), qPrintable(rig.lastHint()));
    QCOMPARE(look::FaceColour(rig.ui.Command8), look::kGreen);
    QCOMPARE(look::FaceColour(rig.ui.Command34), look::kGreen);
    QCOMPARE(look::Fill(rig.ui.Shape1), look::kRed);
    QCOMPARE(rig.window.comm().RThreshold(), 7);
}

namespace {

// The button that sends each parameter command.
QString buttonOf(ParameterCommand command)
{
    switch (command) {
    case ParameterCommand::MotorSetup:
        return QStringLiteral("Command16");
    case ParameterCommand::SetStartFrequency:
        return QStringLiteral("Command26");
    case ParameterCommand::SetSpeed:
        return QStringLiteral("Command15");
    case ParameterCommand::SetDistance:
        return QStringLiteral("Command8");
    case ParameterCommand::SetHoming:
        return QStringLiteral("Command27");
    case ParameterCommand::SetRunMode:
        return QStringLiteral("Command29");
    case ParameterCommand::SetStopMode:
        return QStringLiteral("Command28");
    case ParameterCommand::SetTriggerMode:
        return QStringLiteral("Command30");
    case ParameterCommand::SetId:
        return QStringLiteral("Command24");
    }
    return {};
}

} // namespace

// Both ends of every field's range go out through the field's button, and one step beyond either
// end is refused with a hint at the field; the device ID through an addressed button and SetId.
void tst_Monitorfrm::everyRangeEdgeThroughItsButton_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("sent");
    for (const ParameterRow &row : kParameterTable) {
        if (!row.member)
            continue; // the direction is one of Combo5's two entries
        const QString field = QString::fromLatin1(row.control.data(), qsizetype(row.control.size()));
        const double step = 1.0 / row.scale;
        QStringList buttons{buttonOf(row.command)};
        if (row.key == ParameterKey::DeviceId)
            buttons << QStringLiteral("Command6");
        for (const QString &button : buttons) {
            const auto add = [&](double value, bool sent) {
                QTest::addRow("%s %s via %s", row.name.data(), qPrintable(DecimalText(value)),
                              qPrintable(button))
                    << field << DecimalText(value) << button << sent;
            };
            add(row.min, true);
            add(row.max, true);
            add(row.min - step, false);
            add(row.max + step, false);
        }
    }
}

void tst_Monitorfrm::everyRangeEdgeThroughItsButton()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(bool, sent);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.setText(field, text);
    rig.click(button);
    if (sent) {
        QCOMPARE(rig.wire().size(), 10);
        QVERIFY2(rig.hints.isEmpty(), qPrintable(rig.lastHint()));
        return;
    }
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    QCOMPARE(rig.lastHintAt(), rig.child(field));
    QVERIFY2(rig.lastHint().contains(u"超出范围"_s), qPrintable(rig.lastHint()));
}

void tst_Monitorfrm::acknowledgementButtonsTurnRedAfterSending()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command8"));
    QCOMPARE(look::FaceColour(rig.ui.Command8), look::kRed);
    rig.click(QStringLiteral("Command8")); // again while red: sent again, stays red
    QCOMPARE(rig.wire(20).size(), 20);
    QCOMPARE(look::FaceColour(rig.ui.Command8), look::kRed);
    QCOMPARE(look::FaceColour(rig.ui.Command34), look::kGreen);
    rig.click(QStringLiteral("Command34"));
    QCOMPARE(look::FaceColour(rig.ui.Command34), look::kRed);
    QCOMPARE(rig.wire().size(), 10);
}

void tst_Monitorfrm::readButtonsResetOnlyTheirPair()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    const Ui::Monitorfrm &ui = rig.ui;
    for (QFrame *s : {ui.Shape1, ui.Shape2, ui.Shape3, ui.Shape4})
        look::SetFill(s, look::kRed);
    rig.click(QStringLiteral("Command19"));
    QCOMPARE(look::Fill(ui.Shape1), look::kWhite);
    QCOMPARE(look::Fill(ui.Shape2), look::kWhite);
    QCOMPARE(look::Fill(ui.Shape3), look::kRed);
    QCOMPARE(look::Fill(ui.Shape4), look::kRed);
    rig.click(QStringLiteral("Command36"));
    QCOMPARE(look::Fill(ui.Shape3), look::kWhite);
    QCOMPARE(look::Fill(ui.Shape4), look::kWhite);
    // LED and output buttons change no colour.
    look::SetFill(ui.Shape1, look::kRed);
    rig.click(QStringLiteral("Command9"));
    rig.click(QStringLiteral("Command11"));
    QCOMPARE(look::Fill(ui.Shape1), look::kRed);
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
    rig.ui.HScroll1->setValue(rig.ui.HScroll1->maximum());
    QCOMPARE(rig.ui.Text7->text(), QStringLiteral("20000"));
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    rig.click(QStringLiteral("Command15"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 01 03 05 14 00 20 4e 34"));
    // Typing in the speed field leaves the slider where it is.
    rig.setText(QStringLiteral("Text7"), QStringLiteral("5"));
    QCOMPARE(rig.ui.HScroll1->value(), 20000);
}

void tst_Monitorfrm::vanishedPortTellsAndReconnects()
{
    ReplugPort port;
    qputenv("PELX_COM1", port.path().toLocal8Bit());

    Console console;

    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    QSignalSpy hints(&w, &Monitorfrm::hintShown);
    ui.Command1->click();
    QVERIFY(w.comm().PortOpen());

    port.unplug();
    QVERIFY(hints.wait());
    QVERIFY(hints.last().at(1).toString().contains(QStringLiteral("已断开")));
    QVERIFY(!w.comm().PortOpen());
    ui.Command6->click();
    QVERIFY(hints.last().at(1).toString().contains(QStringLiteral("串口未连接")));

    QVERIFY(port.plugIn());
    ui.Command1->click();
    QVERIFY(w.comm().PortOpen());
    ui.Command6->click();
    QCOMPARE(port.pty().read(10).size(), 10);
    qunsetenv("PELX_COM1");
}

namespace {

// The colour in the middle of the lamp, as drawn.
QColor lampColour(Monitorfrm &w)
{
    auto *lamp = w.findChild<ConnectionLamp *>(QStringLiteral("connectionLamp"));
    if (!lamp || !lamp->isVisible())
        return {};
    const QImage picture = w.grab(lamp->geometry()).toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

} // namespace

// The state of the connection is shown from the first connect on and stays: past the time of
// every hint, until the next connect clears a lost port. Before the first connect nothing shows.
void tst_Monitorfrm::connectionStateStays()
{
    ReplugPort port;
    qputenv("PELX_COM1", port.path().toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("PELX_COM1"); });
    ConsoleWindow rig;
    QVERIFY(showActive(rig.window));
    const HintBalloon &balloon = rig.window.hintBalloon();
    const QString instruction = rig.ui.Label11->text();

    rig.ui.Text2->setText(QStringLiteral("0")); // no port: the window stays as it was
    rig.ui.Command1->click();
    QVERIFY(!rig.window.comm().PortOpen());
    QCOMPARE(rig.window.linkState(), LinkState::NeverConnected);
    QCOMPARE(lampColour(rig.window), QColor());
    QCOMPARE(rig.ui.Label11->text(), instruction);

    rig.ui.Text2->setText(QStringLiteral("1"));
    rig.ui.Command1->click();
    QVERIFY(rig.window.comm().PortOpen());
    const auto shows = [&](LinkState state, const QString &words) {
        return rig.window.linkState() == state &&
               lampColour(rig.window) == ConnectionLamp::colour(state) &&
               rig.window.linkText().contains(words) &&
               rig.ui.Label11->toolTip() == rig.window.linkText() &&
               rig.ui.Label11->text() != instruction;
    };
    const QString device = port.path(); // a link outside /dev, named whole
    QVERIFY2(shows(LinkState::Connected, u"已连接 "_s + device + u"（9600,N,8,1）"_s),
             qPrintable(rig.window.linkText()));
    // A hint comes and goes; the state stays.
    rig.ui.Text9->setText(QStringLiteral("999"));
    rig.ui.Command6->click();
    QVERIFY(balloon.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.isVisible(), 10000);
    QVERIFY(shows(LinkState::Connected, device));

    QSignalSpy hints(&rig.window, &Monitorfrm::hintShown);
    port.unplug();
    QVERIFY(hints.wait());
    QVERIFY2(shows(LinkState::Lost, u"已断开"_s), qPrintable(rig.window.linkText()));
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.isVisible(), 10000);
    QVERIFY(shows(LinkState::Lost, device));
    rig.ui.Command6->click(); // refused: the port is closed; the state still says why
    QVERIFY(shows(LinkState::Lost, u"已断开"_s));

    QVERIFY(port.plugIn());
    rig.ui.Command1->click();
    QVERIFY(rig.window.comm().PortOpen());
    QVERIFY(shows(LinkState::Connected, device));
}

// A read-back the board never answers (a wrong ID) does not make the console deaf: once the line
// has been quiet for the lapse time the threshold is back at 7, a hint says why, and a read-ID
// answer shows at once, whether it came before the lapse (held until then) or after it. The log
// holds every byte once.
void tst_Monitorfrm::unansweredReadBackLapses_data()
{
    QTest::addColumn<bool>("answerBeforeLapse");
    QTest::addRow("answer after the lapse") << false;
    QTest::addRow("answer held while raised") << true;
}

void tst_Monitorfrm::unansweredReadBackLapses()
{
    QFETCH(bool, answerBeforeLapse);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QSignalSpy lapsed(&rig.window, &Monitorfrm::readBackLapsed);
    QSignalSpy chunks(&rig.window, &Monitorfrm::chunkReceived);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QCOMPARE(rig.window.comm().RThreshold(), 37);

    const QByteArray idAnswer = QByteArray::fromHex("ffefbe05000000");
    if (answerBeforeLapse)
        QVERIFY(rig.pty.write(idAnswer));
    QVERIFY(lapsed.wait(MSComm::kThresholdLapseMs + 3000));
    QCOMPARE(rig.window.comm().RThreshold(), 7);
    QCOMPARE(rig.lastHintAt(), rig.ui.Command35);
    QVERIFY2(rig.lastHint().contains(u"没有收到参数块"_s) && rig.lastHint().contains(u"设备ID号"_s),
             qPrintable(rig.lastHint()));
    QVERIFY(lapsed.first().at(0).toString().contains(u"没有收到参数块"_s));
    if (!answerBeforeLapse) {
        QVERIFY(rig.lastHint().contains(u"没有收到任何字节"_s));
        QCOMPARE(rig.window.linkState(), LinkState::NoAnswer);
        QVERIFY(rig.pty.write(idAnswer));
    }
    QTRY_COMPARE(rig.ui.Text9->text(), QStringLiteral("5"));
    QCOMPARE(chunks.count(), 1);
    QCOMPARE(chunks.first().at(0).toByteArray(), idAnswer);
    QCOMPARE(rig.ui.Text16->text(), QStringLiteral("FF EF BE 5 0 0 0 "));
    QCOMPARE(rig.window.linkState(), LinkState::Connected); // the board answers
    QCOMPARE(lapsed.count(), 1);
}

// 37 bytes that gather in pieces before the line falls quiet still come as one chunk, and a
// parameter block among them is decoded as ever; nothing lapses.
void tst_Monitorfrm::readBackBytesInTimeComeWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray block(37, '\0');
    block[0] = char(0xFF);
    block[1] = char(0xEF);
    block[4] = 0x0F;
    block[31] = 9; // the device ID
    QTest::addRow("parameter block") << block;
    QTest::addRow("37 other bytes") << QByteArray(37, 0x11);
}

void tst_Monitorfrm::readBackBytesInTimeComeWhole()
{
    QFETCH(QByteArray, bytes);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QSignalSpy lapsed(&rig.window, &Monitorfrm::readBackLapsed);
    QSignalSpy chunks(&rig.window, &Monitorfrm::chunkReceived);
    QSignalSpy arrivals(&rig.window.comm(), &MSComm::bytesReceived);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QVERIFY(rig.pty.write(bytes.first(30)));
    QVERIFY(arrivals.wait());
    QVERIFY(rig.pty.write(bytes.sliced(30)));
    QVERIFY(chunks.wait());
    QCOMPARE(chunks.count(), 1);
    QCOMPARE(chunks.first().at(0).toByteArray(), bytes);
    QCOMPARE(lapsed.count(), 0);
    const bool block = bytes.at(4) == 0x0F;
    QCOMPARE(rig.ui.Text9->text(), block ? QStringLiteral("9") : QStringLiteral("1"));
    if (block)
        QCOMPARE(rig.window.comm().RThreshold(), 7);
}

// Bytes that keep arriving, however slowly, keep the raised threshold: 36 bytes over more than
// the lapse time raise no event; once the line is quiet they come as one chunk.
void tst_Monitorfrm::arrivingBytesKeepTheThresholdRaised()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QSignalSpy lapsed(&rig.window, &Monitorfrm::readBackLapsed);
    QSignalSpy chunks(&rig.window, &Monitorfrm::chunkReceived);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    const QByteArray bytes(36, 0x22);
    // 36 bytes 100 ms apart: 3.5 s, well over the 2 s lapse time, but never 2 s quiet.
    const std::unique_ptr<QThread> writer = rig.pty.writePaced(bytes, std::chrono::milliseconds(100));
    QTRY_VERIFY_WITH_TIMEOUT(writer->isFinished(), 10000);
    QCOMPARE(lapsed.count(), 0);
    QCOMPARE(chunks.count(), 0);
    QCOMPARE(rig.window.comm().RThreshold(), 37);
    QVERIFY(lapsed.wait(MSComm::kThresholdLapseMs + 3000));
    QVERIFY(rig.lastHint().contains(u"只收到 36 字节"_s));
    QTRY_COMPARE(chunks.count(), 1);
    QCOMPARE(chunks.first().at(0).toByteArray(), bytes);
}

// A read-back whose block came garbled (37 bytes, but not a block) lapses too, and its hint says
// that bytes came: the board answered, only not with a block. The lamp does not claim silence.
void tst_Monitorfrm::garbledReadBackSaysTheBoardAnswered()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QSignalSpy lapsed(&rig.window, &Monitorfrm::readBackLapsed);
    QSignalSpy chunks(&rig.window, &Monitorfrm::chunkReceived);
    // The first chunk of a run sets the threshold back to 7 whatever it holds: get it past.
    QVERIFY(rig.pty.write(QByteArray::fromHex("ffefbe01000000")));
    QVERIFY(chunks.wait());
    chunks.clear();
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QByteArray garbled(37, '\0');
    garbled[0] = char(0xFF);
    garbled[1] = char(0xEF);
    garbled[4] = char(0x8F); // the block's code with one bit flipped
    QVERIFY(rig.pty.write(garbled));
    QVERIFY(chunks.wait());
    QCOMPARE(rig.window.comm().RThreshold(), 37);
    QVERIFY(lapsed.wait(MSComm::kThresholdLapseMs + 3000));
    QCOMPARE(rig.window.comm().RThreshold(), 7);
    QVERIFY2(rig.lastHint().contains(u"收到 37 字节"_s) &&
                 rig.lastHint().contains(u"没有收到完好的参数块"_s),
             qPrintable(rig.lastHint()));
    QVERIFY(!rig.lastHint().contains(u"没有收到任何字节"_s));
    QCOMPARE(rig.window.linkState(), LinkState::Connected);
    QCOMPARE(chunks.count(), 1);
}

// A block that holds what no board holds is shown as it came, but the lamp and a hint say it
// may be garbled; the next clean block turns the lamp green again.
void tst_Monitorfrm::doubtfulBlockTurnsTheLampYellow_data()
{
    QTest::addColumn<QList<int>>("bytes"); // offset, value, offset, value ...
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("says"); // empty: the block is taken as the board's truth
    QTest::addRow("start values") << QList<int>{} << "Text3" << "8" << "";
    QTest::addRow("subdivision 32767") << QList<int>{7, 0xFF, 8, 0x7F} << "Text3" << "32767" << "";
    QTest::addRow("subdivision 52680")
        << QList<int>{7, 0xC8, 8, 0xCD} << "Text3" << "52680" << "细分数 52680（应为 0～32767）";
    QTest::addRow("speed 32768") << QList<int>{23, 0x00, 24, 0x80} << "Text7" << "32768"
                                 << "运行速度 32768（应为 0～32767）";
    QTest::addRow("start frequency 65535") << QList<int>{19, 0xFF, 20, 0xFF} << "Text10"
                                           << "65535" << "启动频率 65535";
    QTest::addRow("ramp 40000") << QList<int>{21, 0x40, 22, 0x9C} << "Text11" << "40000"
                                << "加减频率 40000";
    QTest::addRow("distance 16777215")
        << QList<int>{14, 0xFF, 15, 0xFF, 16, 0xFF} << "Text6" << "16777215" << "";
    QTest::addRow("run mode 4") << QList<int>{27, 4} << "Text13" << "4" << "";
    QTest::addRow("run mode 5") << QList<int>{27, 5} << "Text13" << "5"
                                << "运行模式设定值 5（应为 0～4）";
    QTest::addRow("stop mode 2") << QList<int>{28, 2} << "Text14" << "2" << "";
    QTest::addRow("stop mode 0") << QList<int>{28, 0} << "Text14" << "0"
                                 << "停止模式设定值 0（应为 1～2）";
    QTest::addRow("homing 2") << QList<int>{29, 2} << "Text12" << "2" << "上电回零设定值 2";
    QTest::addRow("trigger mode 1") << QList<int>{30, 1} << "Text15" << "1" << "";
    QTest::addRow("trigger mode 255") << QList<int>{30, 255} << "Text15" << "255"
                                      << "模式5设定值 255（应为 0～1）";
    QTest::addRow("another board's ID") << QList<int>{31, 5} << "Text9" << "5"
                                        << "设备ID号 5（数据读取发给了 1）";
}

void tst_Monitorfrm::doubtfulBlockTurnsTheLampYellow()
{
    QFETCH(QList<int>, bytes);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, says);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QSignalSpy chunks(&rig.window, &Monitorfrm::chunkReceived);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QByteArray block = StartParameterBlock();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        block[bytes[i]] = static_cast<char>(bytes[i + 1]);
    QVERIFY(rig.pty.write(block));
    QVERIFY(chunks.wait());
    QCOMPARE(rig.child<QLineEdit>(field)->text(), shown); // shown as it came, whatever it holds
    if (says.isEmpty()) {
        QCOMPARE(rig.window.linkState(), LinkState::Connected);
        QVERIFY2(rig.hints.isEmpty(), qPrintable(rig.lastHint()));
        return;
    }
    QCOMPARE(rig.window.linkState(), LinkState::Doubtful);
    QCOMPARE(ConnectionLamp::colour(LinkState::Doubtful), look::kSection);
    QVERIFY2(rig.window.linkText().contains(u"参数块可能有误"_s), qPrintable(rig.window.linkText()));
    QCOMPARE(rig.lastHintAt(), rig.ui.Command35);
    QVERIFY2(rig.lastHint().contains(says) && rig.lastHint().contains(u"请再次点击“数据读取”"_s),
             qPrintable(rig.lastHint()));

    // Read again: a clean block is the board's truth.
    rig.setText(QStringLiteral("Text9"), QStringLiteral("1"));
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QVERIFY(rig.pty.write(StartParameterBlock()));
    QVERIFY(chunks.wait());
    QCOMPARE(rig.window.linkState(), LinkState::Connected);
}

// The state line names the device as the port field chose it: typed or mapped, without a
// leading "/dev/", and never by a mapped path's last part alone.
void tst_Monitorfrm::stateLineNamesTheDevice_data()
{
    QTest::addColumn<QString>("how"); // "typed" or "mapped"
    QTest::addRow("typed /dev/pts/N") << "typed";
    QTest::addRow("mapped to a link") << "mapped";
}

void tst_Monitorfrm::stateLineNamesTheDevice()
{
    QFETCH(QString, how);
    ConsoleRig rig;
    const QString pts = rig.pty.slavePath(); // "/dev/pts/N"
    QVERIFY(pts.startsWith(u"/dev/pts/"_s));
    QString expected = pts.sliced(5);       // "pts/N"
    if (how == u"typed") {
        rig.setText(QStringLiteral("Text2"), pts);
        rig.click(QStringLiteral("Command1"));
    } else {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(pts, link));
        qputenv("PELX_COM4", link.toLocal8Bit());
        rig.setText(QStringLiteral("Text2"), QStringLiteral("4"));
        rig.click(QStringLiteral("Command1"));
        qunsetenv("PELX_COM4");
        expected = link;
    }
    QVERIFY(rig.window.comm().PortOpen());
    QCOMPARE(rig.window.linkText(), u"已连接 "_s + expected + u"（9600,N,8,1）"_s);
}

// A device that takes no bytes shows as stalled, and as connected again once it takes them.
void tst_Monitorfrm::stalledLineShowsUntilItMoves()
{
    ConsoleRig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QVERIFY(rig.connect());
    const std::uint8_t run[10] = {0xFF, 0xAA, 0x01, 0x03, 0x09, 0, 0, 0, 0, 0xB6};
    for (int frames = 0; rig.window.comm().Output(run); ++frames)
        QVERIFY2(frames < 1'000'000, "the line never stalled");
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.linkState(), LinkState::Stalled, 3 * MSComm::kStallMs);
    QVERIFY2(rig.window.linkText().contains(u"不收数据"_s), qPrintable(rig.window.linkText()));
    QCOMPARE(lampColour(rig.window), ConnectionLamp::colour(LinkState::Stalled));
    QTRY_VERIFY_WITH_TIMEOUT((rig.pty.readNow(), rig.window.comm().pendingBytes() == 0), 10000);
    QCOMPARE(rig.window.linkState(), LinkState::Connected);
}

// The threshold lapses while the operator works in the trace window: the hint waits on the
// console, its time starting once the console is active again, and the trace has its line.
void tst_Monitorfrm::lapseWhileTheTraceHasTheFocus()
{
    ConsoleRig rig;
    Monitorfrm &w = rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(rig.connect());
    rig.console.trace().showTrace();
    QVERIFY(QTest::qWaitForWindowActive(&rig.console.trace().traceWindow()));
    QVERIFY(!w.isActiveWindow());
    QSignalSpy lapsed(&w, &Monitorfrm::readBackLapsed);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QVERIFY(lapsed.wait(MSComm::kThresholdLapseMs + 3000));
    QVERIFY(w.hintBalloon().isVisible());
    QCOMPARE(w.hintBalloon().remainingMs(), -1);
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.hintBalloon().remainingMs() > 6000);
    QCOMPARE(w.comm().RThreshold(), 7);
    TraceModel &trace = rig.console.trace().model();
    trace.publish();
    QList<int> rows(trace.rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    QVERIFY2(trace.rowsText(rows).contains(u"没有收到参数块"_s), qPrintable(trace.rowsText(rows)));
}

// The long silence hint, told beside a button near the window's right edge, is wrapped onto
// several lines inside the window instead of running off it; the state says "no answer".
void tst_Monitorfrm::silenceHintWrapsWithinTheWindow()
{
    ConsoleRig rig;
    Monitorfrm &w = rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command32"));
    QVERIFY(rig.hints.wait());
    QVERIFY2(rig.lastHint().contains(u"板卡没有应答"_s), qPrintable(rig.lastHint()));
    const HintBalloon &balloon = w.hintBalloon();
    QVERIFY(balloon.isVisible());
    QVERIFY2(w.rect().contains(balloon.geometry()),
             qPrintable(u"%1,%2 %3x%4"_s.arg(balloon.x()).arg(balloon.y()).arg(balloon.width())
                            .arg(balloon.height())));
    QVERIFY(balloon.height() > 2 * balloon.fontMetrics().height()); // wrapped
    QCOMPARE(w.linkState(), LinkState::NoAnswer);
}

// A hint below "正转" lies over "停止": a click there stops the motor (and takes the hint away),
// it is not taken by the hint.
void tst_Monitorfrm::clickOnAHintReachesTheControlBeneath()
{
    ConsoleRig rig;
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(rig.connect());
    const QString text = QString(400, u'长'); // wide and tall enough to cover the next row
    w.showHint(ui.Command22, text);
    const HintBalloon &balloon = w.hintBalloon();
    const QPoint stop = ui.Command7->mapTo(&w, ui.Command7->rect().center());
    QVERIFY2(balloon.geometry().contains(stop),
             qPrintable(u"%1,%2 %3x%4"_s.arg(balloon.x()).arg(balloon.y()).arg(balloon.width())
                            .arg(balloon.height())));
    QSignalSpy stops(ui.Command7, &QAbstractButton::clicked);
    // Through the window, as a real click is: the window finds the widget under the pointer.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, stop);
    QCOMPARE(stops.count(), 1);
    QCOMPARE(rig.wire(), QByteArray::fromHex("ff aa 01 03 06 00 00 00 00 b3"));

    // A click on a part of the hint where no control lies dismisses it.
    w.showHint(ui.Command22, text);
    QVERIFY(!balloon.isHidden());
    const QPoint free = ui.Label4->mapTo(&w, ui.Label4->rect().center()); // no control here
    QVERIFY(balloon.geometry().contains(free));
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, free);
    QVERIFY(balloon.isHidden());
    QCOMPARE(stops.count(), 1);
}

// The receive log's "保存为文本…" too: read-only, starting where the other dialogs start.
void tst_Monitorfrm::logSaveDialogIsReadOnly()
{
    ConsoleWindow rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    bool seen = false, readOnly = false;
    QString start;
    QTimer dialogPoll;
    connect(&dialogPoll, &QTimer::timeout, &dialogPoll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        dialogPoll.stop();
        seen = true;
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        start = dialog->directory().absolutePath();
        dialog->reject();
    });
    QTimer menuPoll;
    connect(&menuPoll, &QTimer::timeout, &menuPoll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuPoll.stop();
        const QList<QAction *> actions = menu->actions();
        for (QAction *a : actions)
            if (a->text() == QStringLiteral("保存为文本…")) {
                dialogPoll.start(20);
                a->trigger();
            }
        menu->close();
    });
    menuPoll.start(20);
    const QPoint at = rig.ui.Text16->rect().center();
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, rig.ui.Text16->mapToGlobal(at));
    QApplication::sendEvent(rig.ui.Text16, &open);
    QVERIFY(seen);
    QVERIFY(readOnly);
    QCOMPARE(start, QDir(DialogStartFolder()).absolutePath());
}

void tst_Monitorfrm::indicatorsTellTheirState()
{
    ConsoleRig rig;
    const Ui::Monitorfrm &ui = rig.ui;
    const auto list = [](const char *a, const char *b, const char *c, const char *d) {
        return QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c),
                           QString::fromUtf8(d)};
    };
    const auto states = [&] {
        return QStringList{ui.Shape1->accessibleDescription(), ui.Shape2->accessibleDescription(),
                           ui.Shape4->accessibleDescription(), ui.Shape3->accessibleDescription()};
    };
    QCOMPARE(ui.Shape1->accessibleName(), QStringLiteral("IN3 输入"));
    QCOMPARE(ui.Shape3->accessibleName(), QStringLiteral("I2 输入"));
    QCOMPARE(states(), QStringList(4, QStringLiteral("未读取")));

    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command19")); // the request: the pair is a state now
    QCOMPARE(rig.wire().size(), 10);
    QCOMPARE(states(), list("无效", "无效", "未读取", "未读取"));
    rig.pty.write(QByteArray::fromHex("ffef01000c080f")); // IN3 active
    QTRY_COMPARE(states(), list("有效", "无效", "未读取", "未读取"));
    // A new read makes it white again. (That a reader is told of each change is read through
    // AT-SPI by tst_accessibility.py: the offscreen platform has no accessibility bridge.)
    rig.click(QStringLiteral("Command19"));
    QCOMPARE(states(), list("无效", "无效", "未读取", "未读取"));
    // The other pair is a state of its own.
    rig.click(QStringLiteral("Command36"));
    QCOMPARE(states(), list("无效", "无效", "无效", "无效"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Monitorfrm t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_monitorfrm.moc"
