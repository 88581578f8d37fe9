// SPDX-License-Identifier: MIT
#include "connect.h"
#include "console.h"
#include "formbinding.h"
#include "hints.h"
#include "language.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "porthelp.h"
#include "portreason.h"
#include "ptypair.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QToolTip>

using namespace pelx;

Q_DECLARE_METATYPE(pelx::PortListing)

namespace {

QProcessEnvironment EnvironmentOf(const QStringList &variables)
{
    QProcessEnvironment env;
    for (const QString &v : variables) {
        const qsizetype eq = v.indexOf(u'=');
        env.insert(v.left(eq), v.mid(eq + 1));
    }
    return env;
}

PortListing Port(const QString &name, const QString &location = {})
{
#ifdef Q_OS_WIN
    return {name, location.isEmpty() ? QStringLiteral("\\\\.\\") + name : location, {}, {}};
#else
    return {name, location.isEmpty() ? QStringLiteral("/dev/") + name : location, {}, {}};
#endif
}

// Whether `device`, as MSComm hands it to QSerialPort, is the port at `location`.
bool Names(const QString &device, const PortListing &port)
{
#ifdef Q_OS_WIN
    return device.compare(port.portName, Qt::CaseInsensitive) == 0 ||
           device.compare(port.systemLocation, Qt::CaseInsensitive) == 0;
#else
    return device == port.systemLocation ||
           (!device.startsWith(u'/') && QStringLiteral("/dev/") + device == port.systemLocation);
#endif
}

QString DeviceShown(const PortListing &port)
{
#ifdef Q_OS_WIN
    return port.portName;
#else
    return port.systemLocation;
#endif
}

} // namespace

class tst_PortHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void whatToType_data();
    void whatToType();
    void mappings_data();
    void mappings();
    void emptyPortList();
    void longPortListIsCut();
    void realPorts();
    void tooltipOfTheField();
    void completerOffersThePorts();
    void completerOffersMappedPorts();
    void completerFiltersAsYouType();
    void completerSurvivesChangesAndLongNames();
    void reasonsInTheWindowsLanguage_data();
    void reasonsInTheWindowsLanguage();

private:
    void setVariable(const QString &key, const QString &value);

    PtyPair m_pty;
    QStringList m_set; // variables this test put into the process environment
};

void tst_PortHelp::initTestCase()
{
    QVERIFY(m_pty.isValid());
    // Mappings the runner happens to have would change what the tooltip says.
    const QStringList keys = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &key : keys) {
        if (key.startsWith(QStringLiteral("PELX_COM")))
            qunsetenv(qPrintable(key));
    }
}

void tst_PortHelp::cleanup()
{
    for (const QString &key : std::as_const(m_set))
        qunsetenv(qPrintable(key));
    m_set.clear();
}

void tst_PortHelp::setVariable(const QString &key, const QString &value)
{
    qputenv(qPrintable(key), value.toLocal8Bit());
    m_set << key;
}

void tst_PortHelp::whatToType_data()
{
    QTest::addColumn<PortListing>("port");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("typed");

    const auto usb = Port(QStringLiteral("ttyUSB0"));
#ifdef Q_OS_WIN
    const auto com5 = Port(QStringLiteral("COM5"));
    QTest::addRow("COM5 is 5") << com5 << QStringList{} << QStringLiteral("5");
    QTest::addRow("COM5 taken by PELX_COM5")
        << com5 << QStringList{QStringLiteral("PELX_COM5=COM9")} << QStringLiteral("COM5");
    QTest::addRow("COM5 through PELX_COM2, any case")
        << com5 << QStringList{QStringLiteral("PELX_COM5=COM9"), QStringLiteral("PELX_COM2=com5")}
        << QStringLiteral("2");
    Q_UNUSED(usb);
#else
    const auto s0 = Port(QStringLiteral("ttyS0"));
    QTest::addRow("ttyS0 is 1") << s0 << QStringList{} << QStringLiteral("1");
    QTest::addRow("ttyS3 is 4") << Port(QStringLiteral("ttyS3")) << QStringList{}
                                << QStringLiteral("4");
    QTest::addRow("ttyS0 taken by PELX_COM1")
        << s0 << QStringList{QStringLiteral("PELX_COM1=/dev/pts/9")} << QStringLiteral("ttyS0");
    QTest::addRow("ttyS0 also through PELX_COM9 keeps 1")
        << s0 << QStringList{QStringLiteral("PELX_COM9=/dev/ttyS0")} << QStringLiteral("1");
    QTest::addRow("ttyS0 through PELX_COM9 once 1 is taken")
        << s0
        << QStringList{QStringLiteral("PELX_COM1=/dev/pts/9"),
                       QStringLiteral("PELX_COM9=/dev/ttyS0")}
        << QStringLiteral("9");
    QTest::addRow("empty PELX_COM1 counts as unset")
        << s0 << QStringList{QStringLiteral("PELX_COM1=")} << QStringLiteral("1");
    QTest::addRow("USB adapter by name") << usb << QStringList{} << QStringLiteral("ttyUSB0");
    QTest::addRow("USB adapter mapped by path")
        << usb << QStringList{QStringLiteral("PELX_COM7=/dev/ttyUSB0")} << QStringLiteral("7");
    QTest::addRow("USB adapter mapped by bare name")
        << usb << QStringList{QStringLiteral("PELX_COM7=ttyUSB0")} << QStringLiteral("7");
    QTest::addRow("smallest of two mappings")
        << usb
        << QStringList{QStringLiteral("PELX_COM12=/dev/ttyUSB0"),
                       QStringLiteral("PELX_COM8=/dev/ttyUSB0")}
        << QStringLiteral("8");
    QTest::addRow("PELX_COM07 is never read")
        << usb << QStringList{QStringLiteral("PELX_COM07=/dev/ttyUSB0")}
        << QStringLiteral("ttyUSB0");
    QTest::addRow("PELX_COM40000 cannot be typed")
        << usb << QStringList{QStringLiteral("PELX_COM40000=/dev/ttyUSB0")}
        << QStringLiteral("ttyUSB0");
    QTest::addRow("outside /dev by full path")
        << Port(QStringLiteral("ttyX0"), QStringLiteral("/dev/serial/x/ttyX0")) << QStringList{}
        << QStringLiteral("/dev/serial/x/ttyX0");
#endif
}

void tst_PortHelp::whatToType()
{
    QFETCH(PortListing, port);
    QFETCH(QStringList, env);
    QFETCH(QString, typed);

    QCOMPARE(WhatToType(port, EnvironmentOf(env)), typed);

    // The number must open this very port through the rule the connect action uses.
    bool isNumber = false;
    const int n = typed.toInt(&isNumber);
    if (isNumber) {
        for (const QString &v : std::as_const(env))
            setVariable(v.section(u'=', 0, 0), v.section(u'=', 1));
        QVERIFY2(Names(MSComm::DeviceForPort(n), port), qPrintable(MSComm::DeviceForPort(n)));
    }
}

void tst_PortHelp::mappings_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("lines"); // starts of lines, in this order; %pty: the pty
    QTest::addColumn<QStringList>("absent");

    QTest::addRow("pseudo-terminal exists, missing path does not")
        << QStringList{QStringLiteral("PELX_COM6=/nonexistent/pelx-port"),
                       QStringLiteral("PELX_COM5=%pty")}
        << QStringList{QStringLiteral("环境变量 PELX_COM<N>（端口号 → 设备）："),
                       QStringLiteral("  5 → %pty（存在）"),
                       QStringLiteral("  6 → /nonexistent/pelx-port（不存在）")}
        << QStringList{};
    QTest::addRow("by number, not by text")
        << QStringList{QStringLiteral("PELX_COM10=/nonexistent/b"),
                       QStringLiteral("PELX_COM9=/nonexistent/a")}
        << QStringList{QStringLiteral("  9 → /nonexistent/a"),
                       QStringLiteral("  10 → /nonexistent/b")}
        << QStringList{};
#ifndef Q_OS_WIN
    QTest::addRow("bare name is looked up under /dev")
        << QStringList{QStringLiteral("PELX_COM3=null")}
        << QStringList{QStringLiteral("  3 → null（存在）")} << QStringList{};
#endif
    QTest::addRow("variables no number reads come last")
        << QStringList{QStringLiteral("PELX_COM0=%pty"), QStringLiteral("PELX_COM05=%pty"),
                       QStringLiteral("PELX_COM40000=%pty"), QStringLiteral("PELX_COM2=%pty")}
        << QStringList{QStringLiteral("  2 → %pty（存在）"),
                       QStringLiteral("  PELX_COM0 → %pty（端口号无效，不会使用）"),
                       QStringLiteral("  PELX_COM05 → %pty（端口号无效，不会使用）"),
                       QStringLiteral("  PELX_COM40000 → %pty（端口号无效，不会使用）")}
        << QStringList{};
    QTest::addRow("empty and look-alike variables are not mappings")
        << QStringList{QStringLiteral("PELX_COM1="), QStringLiteral("PELX_COMX=/lookalike-x"),
                       QStringLiteral("XPELX_COM4=/lookalike-prefix"),
                       QStringLiteral("PELX_COM4_OLD=/lookalike-suffix")}
        << QStringList{}
        << QStringList{QStringLiteral("环境变量 PELX_COM<N>（"), QStringLiteral("/lookalike")};
}

void tst_PortHelp::mappings()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);

    env.replaceInStrings(QStringLiteral("%pty"), m_pty.slavePath());
    lines.replaceInStrings(QStringLiteral("%pty"), m_pty.slavePath());
    const QString text = PortHelpText(QList<PortListing>{}, EnvironmentOf(env));

    qsizetype at = 0;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype found = text.indexOf(u'\n' + line, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1\nnot in order in\n%2").arg(line, text)));
        at = found + line.size();
    }
    for (const QString &a : std::as_const(absent))
        QVERIFY2(!text.contains(a), qPrintable(text));
}

void tst_PortHelp::emptyPortList()
{
    const QStringList lines =
        PortHelpText(QList<PortListing>{}, QProcessEnvironment()).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("当前未找到串口"));
#ifdef Q_OS_WIN
    QVERIFY(lines.contains(QStringLiteral("端口号 N 对应 COMN")));
#else
    QVERIFY(lines.contains(QStringLiteral("端口号 N 对应 /dev/ttyS(N-1)；USB 转 RS-485 适配器 "
                                          "(/dev/ttyUSB0、/dev/ttyACM0) 请直接输入设备名")));
#endif
    QVERIFY(lines.contains(
        QStringLiteral("设置了环境变量 PELX_COM<N> 时，端口号 N 改为打开它所指的设备")));
    QCOMPARE(lines.size(), 3);
}

void tst_PortHelp::longPortListIsCut()
{
    // Fourteen numbered ports, given out of order, and on Linux two adapters reached by name.
    QList<PortListing> ports;
    for (int n : {14, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
#ifdef Q_OS_WIN
        ports << Port(QStringLiteral("COM%1").arg(n));
#else
        ports << Port(QStringLiteral("ttyS%1").arg(n - 1));
#endif
    }
    QStringList expected;
#ifndef Q_OS_WIN
    auto adapter = Port(QStringLiteral("ttyUSB2"));
    adapter.description = QStringLiteral("CP2102 USB to UART");
    adapter.manufacturer = QStringLiteral("Silicon Labs");
    auto acm = Port(QStringLiteral("ttyUSB10"));
    acm.manufacturer = QStringLiteral("FTDI");
    ports.insert(5, acm);
    ports.insert(9, adapter);
    expected << QStringLiteral("  ttyUSB2 → /dev/ttyUSB2（CP2102 USB to UART，Silicon Labs）")
             << QStringLiteral("  ttyUSB10 → /dev/ttyUSB10（FTDI）");
#endif
    for (int n = 1; expected.size() < kPortHelpMaxListed; ++n) {
#ifdef Q_OS_WIN
        expected << QStringLiteral("  %1 → COM%1").arg(n);
#else
        expected << QStringLiteral("  %1 → /dev/ttyS%2").arg(n).arg(n - 1);
#endif
    }
    expected << QStringLiteral("  …另有 %1 个未列出").arg(ports.size() - kPortHelpMaxListed);

    const QStringList lines = PortHelpText(ports, QProcessEnvironment()).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("当前的串口（在此输入 → 打开的设备）："));
    QCOMPARE(lines.mid(1, expected.size()), expected);
}

void tst_PortHelp::realPorts()
{
    const QList<PortListing> infos = AvailablePorts();
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString text = PortHelpText(infos, env);
    qInfo("%lld serial ports here", static_cast<long long>(infos.size()));

    if (infos.isEmpty())
        QVERIFY(text.startsWith(QStringLiteral("当前未找到串口\n")));
    if (infos.size() > kPortHelpMaxListed) {
        QVERIFY(text.contains(
            QStringLiteral("…另有 %1 个未列出").arg(infos.size() - kPortHelpMaxListed)));
    }
    qsizetype listed = 0;
    for (const PortListing &port : infos) {
        const QString typed = WhatToType(port, env);
        // What the tooltip tells the operator to type must open the port it names.
        bool isNumber = false;
        const int n = typed.toInt(&isNumber);
        if (isNumber)
            QVERIFY2(Names(MSComm::DeviceForPort(n), port), qPrintable(port.systemLocation));
        else
            QVERIFY2(NamesDevice(typed), qPrintable(typed));
        if (text.contains(QStringLiteral("  %1 → %2").arg(typed, DeviceShown(port))))
            ++listed;
    }
    QCOMPARE(listed, std::min(infos.size(), kPortHelpMaxListed));
}

// A port in use or missing is told in words that say what to do, in Chinese and, with the
// English translation, in the same English that pelx prints; other reasons are the system's.
void tst_PortHelp::reasonsInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("opening"); // told on connect (else: the port was lost)
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    const QList<PortListing> present = {Port(QStringLiteral("COM3")), Port(QStringLiteral("COM4"))};
    const QString com7 = QStringLiteral("COM7");
    QTest::newRow("in use") << InUseReason(QStringLiteral("COM3")) << true
                            << "COM3 被其他程序占用" << "COM3 is in use by another program";
    QTest::newRow("missing") << MissingReason(com7, present) << true
                             << "COM7 不存在；现有端口：COM3、COM4"
                             << "COM7 does not exist; present: COM3, COM4";
    QTest::newRow("missing, none present") << MissingReason(com7, {}) << true
                                           << "COM7 不存在；当前没有串口"
                                           << "COM7 does not exist; no serial port is present";
    QTest::newRow("system's words") << "Access is denied." << true
                                    << "无法打开串口 COM7：Access is denied."
                                    << "Cannot open port COM7: Access is denied.";
    QTest::newRow("reads end empty")
        << EmptyCompletionsReason(64, false) << false
        << "串口 COM7 已断开：驱动连续 64 次读取都没有数据，视为设备已移除。设备恢复后请再次点击“连 接”。"
        << "Port COM7 was lost: the driver ended 64 reads in a row with no byte; the device is "
           "taken as gone. Click \"Connect\" again once the device is back.";
}

void tst_PortHelp::reasonsInTheWindowsLanguage()
{
    QFETCH(QString, reason);
    QFETCH(bool, opening);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    const QString device = QStringLiteral("COM7");
    const auto told = [&] {
        return opening ? hints::OpenFailed(device, reason) : hints::PortLost(device, reason);
    };
    QVERIFY(language::Install(QStringLiteral("zh_CN")));
    QCOMPARE(told(), chinese);
    QVERIFY(language::Install(QStringLiteral("en")));
    QCOMPARE(told(), english);
    QVERIFY(language::Install(QStringLiteral("zh_CN")));
}

void tst_PortHelp::tooltipOfTheField()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    InstallPortHelp(ui.Text2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const auto hover = [&] {
        const QPoint at(4, 4);
        QHelpEvent ev(QEvent::ToolTip, at, ui.Text2->mapToGlobal(at));
        QApplication::sendEvent(ui.Text2, &ev);
        return QToolTip::text();
    };

    setVariable(QStringLiteral("PELX_COM5"), m_pty.slavePath());
    const QString first = hover();
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(first.contains(QStringLiteral("  5 → %1（存在）").arg(m_pty.slavePath())),
             qPrintable(first));
    QVERIFY2(!first.contains(QStringLiteral("/nonexistent/pelx-later")), qPrintable(first));

    // Set while the window is open: the next tooltip must already know it, and forget PELX_COM5.
    setVariable(QStringLiteral("PELX_COM23"), QStringLiteral("/nonexistent/pelx-later"));
    qunsetenv("PELX_COM5");
    const QString second = hover();
    QVERIFY2(second.contains(QStringLiteral("  23 → /nonexistent/pelx-later（不存在）")),
             qPrintable(second));
    QVERIFY2(!second.contains(m_pty.slavePath()), qPrintable(second));
}

namespace {

QList<PortListing> TwoAdapters()
{
    PortListing usb = Port(QStringLiteral("ttyUSB7"));
    usb.description = QStringLiteral("USB-Serial Controller");
    usb.manufacturer = QStringLiteral("Prolific");
    PortListing ftdi = Port(QStringLiteral("ttyACM4"));
    ftdi.description = QStringLiteral("RS-485 Bridge");
    return {usb, ftdi};
}

bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

QStringList shownChoices(const QCompleter *c)
{
    QStringList out;
    const QAbstractItemModel *m = c->completionModel();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

} // namespace

void tst_PortHelp::completerOffersThePorts()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    const QList<PortListing> ports = TwoAdapters();
    SetPortLister(ui.Text2, [&] { return ports; });
    QVERIFY(showActive(w));
    const QRect field = ui.Text2->geometry();
    ui.Text2->setFocus();
    QTest::keyClick(ui.Text2, Qt::Key_Down);
    QCompleter *c = PortCompleter(ui.Text2);
    QVERIFY(c);
    QTRY_VERIFY(c->popup()->isVisible());
    const QStringList shown = shownChoices(c);
    QCOMPARE(shown.size(), 2);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QVERIFY2(shown[0].startsWith(WhatToType(ports[0], env)), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral("USB-Serial Controller Prolific")),
             qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(QStringLiteral("RS-485 Bridge")), qPrintable(shown[1]));
    // Wider than the narrow field, so that the names can be read.
    QVERIFY(c->popup()->width() > ui.Text2->width());

    // A choice writes what to type for it, nothing more; the field stays where it is.
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(ui.Text2->text(), WhatToType(ports[1], env));
    QCOMPARE(ui.Text2->geometry(), field);
    QCOMPARE(QApplication::focusWidget(), ui.Text2);
}

void tst_PortHelp::completerOffersMappedPorts()
{
    // The virtual board and an adapter the system does not list are reached through PELX_COM<N>:
    // the list offers their numbers, but not a variable whose device is absent.
    setVariable(QStringLiteral("PELX_COM3"), m_pty.slavePath());
    setVariable(QStringLiteral("PELX_COM4"), QStringLiteral("/nonexistent/pelx-port"));
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    const QList<PortListing> ports = TwoAdapters();
    SetPortLister(ui.Text2, [&] { return ports; });
    QVERIFY(showActive(w));
    ui.Text2->setFocus();
    QTest::keyClick(ui.Text2, Qt::Key_Down);
    QCompleter *c = PortCompleter(ui.Text2);
    QTRY_VERIFY(c->popup()->isVisible());
    const QStringList shown = shownChoices(c);
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[2].startsWith(QStringLiteral("3 → ") + m_pty.slavePath()), qPrintable(shown[2]));
    QVERIFY2(shown[2].contains(QStringLiteral("PELX_COM3")), qPrintable(shown[2]));
    QTest::keyClick(c->popup(), Qt::Key_Up); // from the field's row to the last entry
    QTest::keyClick(c->popup(), Qt::Key_Return);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(ui.Text2->text(), QStringLiteral("3"));
}

void tst_PortHelp::completerFiltersAsYouType()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    const QList<PortListing> ports = TwoAdapters();
    SetPortLister(ui.Text2, [&] { return ports; });
    QVERIFY(showActive(w));
    ui.Text2->setFocus();
    ui.Text2->selectAll();
    QTest::keyClicks(ui.Text2, QStringLiteral("acm"));
    QCompleter *c = PortCompleter(ui.Text2);
    QTRY_VERIFY(c->popup()->isVisible());
    QCOMPARE(shownChoices(c).size(), 1);
    QVERIFY(shownChoices(c)[0].contains(QStringLiteral("RS-485 Bridge")));

    // A port number is typed as always: no list opens in the way of the click on "连 接".
    // As with the direction box's list, the first Esc closes the list, the next one stops.
    QSignalSpy stops(ui.Command7, &QAbstractButton::clicked);
    QTest::keyClick(c->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(stops.count(), 0);
    QTest::keyClick(ui.Text2, Qt::Key_Escape);
    QCOMPARE(stops.count(), 1);
    const QList<PortListing> numbered{Port(QStringLiteral("ttyS2"), QStringLiteral("/dev/ttyS2"))};
    SetPortLister(ui.Text2, [&] { return numbered; });
    ui.Text2->clear();
    const QString number = WhatToType(numbered[0], QProcessEnvironment::systemEnvironment());
    QTest::keyClicks(ui.Text2, number.left(1));
    QVERIFY(!c->popup()->isVisible());
    QCOMPARE(ui.Text2->text(), number.left(1));
}

void tst_PortHelp::completerSurvivesChangesAndLongNames()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    QList<PortListing> ports = TwoAdapters();
    ports[0].description = QString(5000, u'长'); // an adapter that names itself at length
    SetPortLister(ui.Text2, [&] { return ports; });
    QVERIFY(showActive(w));
    ui.Text2->setFocus();
    QTest::keyClick(ui.Text2, Qt::Key_Down);
    QCompleter *c = PortCompleter(ui.Text2);
    QTRY_VERIFY(c->popup()->isVisible());
    QVERIFY(c->popup()->width() <= kPortPopupMaxWidth);
    for (const QString &entry : shownChoices(c))
        QVERIFY(entry.size() <= kPortChoiceMaxChars);

    // The ports go away, and come back, while the list is open.
    QTest::keyClick(c->popup(), Qt::Key_Down);
    ports.clear();
    SetPortLister(ui.Text2, [&] { return ports; });
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    ports = TwoAdapters();
    SetPortLister(ui.Text2, [&] { return ports; });
    QTest::keyClick(ui.Text2, Qt::Key_Escape);
    QTRY_VERIFY(!c->popup()->isVisible());
    // The field still holds its own text or a port's, and opens the list anew.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList valid{QStringLiteral("1"), WhatToType(ports[0], env),
                            WhatToType(ports[1], env)};
    QVERIFY2(valid.contains(ui.Text2->text()), qPrintable(ui.Text2->text()));
    QTest::keyClick(ui.Text2, Qt::Key_Down);
    QTRY_VERIFY(c->popup()->isVisible());
    QCOMPARE(shownChoices(c).size(), 2);
}

QTEST_MAIN(tst_PortHelp)
#include "tst_porthelp.moc"
