#include "consolerig.h"
#include "look.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

using namespace pelx;

class tst_Monitorfrm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void window();
    void startTexts();
    void geometry_data();
    void geometry();
    void faceColours_data();
    void faceColours();
    void focusOrder();
    void centringArithmetic_data();
    void centringArithmetic();
    void centredOnTheScreen();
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

void tst_Monitorfrm::window()
{
    Monitorfrm w;
    QCOMPARE(w.windowTitle(), QStringLiteral("PELX-RS485上位机调试软件"));
    QCOMPARE(w.size(), QSize(823, 616));
    QCOMPARE(w.minimumSize(), w.maximumSize()); // cannot be resized
    const Qt::WindowFlags f = w.windowFlags();
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(f & Qt::WindowSystemMenuHint);
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.windowIcon().pixmap(QSize(48, 48)).size(), QSize(48, 48));
    QCOMPARE(look::Fill(&w), QColor(0xC0, 0xC0, 0xFF));
}

void tst_Monitorfrm::startTexts()
{
    Monitorfrm w;
    QCOMPARE(w.Text2->text(), QStringLiteral("1"));
    QCOMPARE(w.Text9->text(), QStringLiteral("1"));
    QCOMPARE(w.Combo5->currentText(), QStringLiteral("正向"));
    QCOMPARE(w.Combo5->count(), 2);
    QCOMPARE(w.Combo5->itemText(0), QStringLiteral("反向"));
    QCOMPARE(w.Text7->text(), QStringLiteral("200"));
    QCOMPARE(w.HScroll1->value(), 200);
    QVERIFY(w.Text16->text().isEmpty());
    QCOMPARE(w.comm().RThreshold(), 7);
    QCOMPARE(w.comm().Settings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(!w.comm().PortOpen());
    QCOMPARE(w.flagJ(), 0);
    // Captions exactly as the operator knows them.
    QCOMPARE(w.Command19->text(), QStringLiteral("读取IN3\\IN4"));
    QCOMPARE(w.Command36->text(), QStringLiteral("读取I1\\I2状态"));
    QCOMPARE(w.Command12->text(), QStringLiteral("OC1_OF"));
    QCOMPARE(w.Command16->text(), QStringLiteral("确 定"));
    QCOMPARE(w.Command1->text(), QStringLiteral("连 接"));
}

void tst_Monitorfrm::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
    QTest::addRow("Text2") << "Text2"
                           << "Monitorfrm" << QRect(64, 8, 49, 33);
    QTest::addRow("Command1") << "Command1"
                              << "Monitorfrm" << QRect(120, 8, 65, 33);
    QTest::addRow("Text9") << "Text9"
                           << "Monitorfrm" << QRect(288, 8, 57, 33);
    QTest::addRow("Frame1") << "Frame1"
                            << "Monitorfrm" << QRect(0, 144, 537, 137);
    QTest::addRow("Frame3") << "Frame3"
                            << "Monitorfrm" << QRect(480, 8, 329, 129);
    QTest::addRow("Frame7") << "Frame7"
                            << "Monitorfrm" << QRect(544, 144, 265, 137);
    QTest::addRow("Command22") << "Command22"
                               << "Frame1" << QRect(120, 32, 57, 33);
    QTest::addRow("Command7") << "Command7"
                              << "Frame1" << QRect(192, 88, 57, 33);
    QTest::addRow("Command8") << "Command8"
                              << "Frame1" << QRect(464, 72, 65, 49);
    QTest::addRow("Command11") << "Command11"
                               << "Frame2" << QRect(104, 24, 105, 33);
    QTest::addRow("Combo5") << "Combo5"
                            << "Frame3" << QRect(248, 56, 65, 22);
    QTest::addRow("HScroll1") << "HScroll1"
                              << "Frame7" << QRect(16, 104, 217, 17);
    QTest::addRow("Shape1") << "Shape1"
                            << "Monitorfrm" << QRect(632, 376, 57, 33);
    QTest::addRow("Command32") << "Command32"
                               << "Monitorfrm" << QRect(688, 568, 129, 33);
    QTest::addRow("Text16") << "Text16"
                            << "Monitorfrm" << QRect(8, 560, 665, 49);
    QTest::addRow("Line1") << "Line1"
                           << "Monitorfrm" << QRect(0, 416, 824, 1);
    QTest::addRow("Line2") << "Line2"
                           << "Monitorfrm" << QRect(0, 520, 824, 1);
}

void tst_Monitorfrm::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    Monitorfrm w;
    QWidget *c = w.findChild<QWidget *>(name);
    QVERIFY(c);
    QCOMPARE(c->parentWidget()->objectName(), parent);
    QCOMPARE(c->geometry(), rect);
}

void tst_Monitorfrm::faceColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::addRow("Command1 green") << "Command1" << QColor(0x00, 0xFF, 0x00);
    QTest::addRow("Command11 magenta") << "Command11" << QColor(0xFF, 0x00, 0xFF);
    QTest::addRow("Command10 pink") << "Command10" << QColor(0xFF, 0xC0, 0xFF);
    QTest::addRow("Command19 blue") << "Command19" << QColor(0x00, 0x00, 0xFF);
    QTest::addRow("Command27 lavender") << "Command27" << QColor(0x80, 0x80, 0xFF);
    QTest::addRow("Command24 pale cyan") << "Command24" << QColor(0xC0, 0xFF, 0xFF);
    QTest::addRow("Command32 red") << "Command32" << QColor(0xFF, 0x00, 0x00);
    QTest::addRow("Text1 cyan field") << "Text1" << QColor(0x00, 0xFF, 0xFF);
    QTest::addRow("Label4 yellow") << "Label4" << QColor(0xFF, 0xFF, 0x00);
    QTest::addRow("Label8 blue") << "Label8" << QColor(0x00, 0x00, 0xFF);
}

void tst_Monitorfrm::faceColours()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    Monitorfrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *c = w.findChild<QWidget *>(name);
    const QImage image = c->grab().toImage();
    // A point inside the border, clear of the caption (which starts at the top-left in labels).
    QCOMPARE(image.pixelColor(image.width() - 4, image.height() - 4), colour);
}

void tst_Monitorfrm::focusOrder()
{
    Monitorfrm w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.Text2);

    const QStringList &order = Monitorfrm::focusOrder();
    QCOMPARE(order.size(), 43);
    const auto focusedName = [] {
        QWidget *f = QApplication::focusWidget();
        // An editable combo box gives the focus to its line edit.
        if (f && qobject_cast<QComboBox *>(f->parentWidget()))
            f = f->parentWidget();
        return f ? f->objectName() : QString();
    };
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), order[i % order.size()]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), order.last());

    // Labels, group boxes, lines and indicators never take the focus.
    for (const char *name : {"Label4", "Frame1", "Line1", "Shape1", "Label26"})
        QCOMPARE(w.findChild<QWidget *>(QString::fromLatin1(name))->focusPolicy(), Qt::NoFocus);
}

void tst_Monitorfrm::centringArithmetic_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addRow("full HD") << QSize(1920, 1080) << QSize(829, 645) << QPoint(546, 218);
    QTest::addRow("exact fit") << QSize(823, 616) << QSize(823, 616) << QPoint(0, 0);
    QTest::addRow("narrower screen") << QSize(800, 800) << QSize(829, 645) << QPoint(-15, 78);
    QTest::addRow("lower screen") << QSize(1024, 600) << QSize(829, 645) << QPoint(98, -23);
}

void tst_Monitorfrm::centringArithmetic()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    const QPoint p = CentredTopLeft(screen, outer);
    // Within one pixel of the exact centre, and equal margins on both sides up to rounding.
    QVERIFY(std::abs(2 * p.x() - (screen.width() - outer.width())) <= 1);
    QVERIFY(std::abs(2 * p.y() - (screen.height() - outer.height())) <= 1);
    QCOMPARE(p, topLeft);
}

void tst_Monitorfrm::centredOnTheScreen()
{
    Monitorfrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (w.frameGeometry().width() > screen.width())
        QSKIP("the offscreen platform keeps a window inside a smaller screen; see the arithmetic");
    // Equal margins on both sides, up to rounding, once the second centring has run (it runs
    // when the frame is known).
    const auto margins = [&] {
        const QRect outer = w.frameGeometry();
        return QPoint((outer.left() - screen.left()) - (screen.right() - outer.right()),
                      (outer.top() - screen.top()) - (screen.bottom() - outer.bottom()));
    };
    QTRY_VERIFY2(std::abs(margins().x()) <= 1 && std::abs(margins().y()) <= 1,
                 qPrintable(QStringLiteral("screen %1x%2, window %3,%4 %5x%6")
                                .arg(screen.width())
                                .arg(screen.height())
                                .arg(w.frameGeometry().x())
                                .arg(w.frameGeometry().y())
                                .arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height())));
}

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
