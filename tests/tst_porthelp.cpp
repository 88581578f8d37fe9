// SPDX-License-Identifier: MIT
#include "connect.h"
#include "console.h"
#include "consolerig.h"
#include "formbinding.h"
#include "hints.h"
#include "language.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "portfacts.h"
#include "porthelp.h"
#include "portreason.h"
#include "ptypair.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QToolTip>

#include <cerrno>

using namespace pelx;
using portfacts::EnvironmentOf;
using portfacts::Names;
using portfacts::Port;
using portfacts::ShownAs;

class tst_PortHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void mappings_data();
    void mappings();
    void realPorts();
    void openFailuresInTheWindowsLanguage_data();
    void openFailuresInTheWindowsLanguage();
    void tooltipOfTheField();
    void completerListsAfterTheFirstFrame();
    void completerOffersThePorts();
    void completerOffersMappedPorts();
    void completerFiltersAsYouType();
    void portsUsedBeforeComeFirst();
    void completerSurvivesChangesAndLongNames();
    void reasonsInTheWindowsLanguage_data();
    void reasonsInTheWindowsLanguage();

private:
    void setVariable(const QString &key, const QString &value);

    // Lives as long as the test object, so its slave path can serve throughout as the device that
    // exists, in contrast to the /nonexistent paths.
    PtyPair m_pty;
    QStringList m_set; // variables this test put into the process environment
};

void tst_PortHelp::initTestCase()
{
    // A failure here keeps Qt Test from running any of the test functions, which rely on this
    // path.
    QVERIFY(m_pty.isValid());
    // Mappings the runner happens to have would change what the tooltip says.
    const QStringList keys = QProcessEnvironment::systemEnvironment().keys();
    // The keys are a snapshot, so removing variables inside the loop does not disturb the
    // iteration.
    for (const QString &key : keys) {
        if (key.startsWith(QStringLiteral("PELX_COM")))
            qunsetenv(qPrintable(key));
    }
}

void tst_PortHelp::cleanup()
{
    // Runs after each test function and each data row, also after a failed one, so a mapping
    // cannot leak into the next. Removing a variable that the test has already unset does no harm.
    for (const QString &key : std::as_const(m_set))
        qunsetenv(qPrintable(key));
    m_set.clear();
}

// Changes the environment of this very process, which is where the widgets under test look up
// mappings. The key is remembered for cleanup(), which removes the variable and does not bring
// back an earlier value.
void tst_PortHelp::setVariable(const QString &key, const QString &value)
{
    qputenv(qPrintable(key), value.toLocal8Bit());
    m_set << key;
}

void tst_PortHelp::mappings_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("lines"); // starts of lines, in this order; %pty: the pty
    // Pieces of text that may occur nowhere in the result, not just at the start of a line.
    QTest::addColumn<QStringList>("absent");

    // The variables are given in descending order, so the expected 5 before 6 shows that the text
    // sorts them.
    QTest::addRow("pseudo-terminal exists, missing path does not")
        << QStringList{QStringLiteral("PELX_COM6=/nonexistent/pelx-port"),
                       QStringLiteral("PELX_COM5=%pty")}
        << QStringList{QStringLiteral("环境变量 PELX_COM<N>（端口号 → 设备）："),
                       QStringLiteral("  5 → %pty（存在）"),
                       QStringLiteral("  6 → /nonexistent/pelx-port（不存在）")}
        << QStringList{};
    // Compared as text, "10" would come before "9" because '1' sorts before '9'; the expected
    // order holds only for a numeric comparison.
    QTest::addRow("by number, not by text")
        << QStringList{QStringLiteral("PELX_COM10=/nonexistent/b"),
                       QStringLiteral("PELX_COM9=/nonexistent/a")}
        << QStringList{QStringLiteral("  9 → /nonexistent/a"),
                       QStringLiteral("  10 → /nonexistent/b")}
        << QStringList{};
    // The line keeps the name as it was written, "null", although the check for existence is made
    // on /dev/null.
    QTest::addRow("bare name is looked up under /dev")
        << QStringList{QStringLiteral("PELX_COM3=null")}
        << QStringList{QStringLiteral("  3 → null（存在）")} << QStringList{};
    // These variables point to a device that exists, so the number alone makes them invalid: 0, a
    // leading zero in 05, and 40000. They are still listed, under their full variable names, so
    // that the operator can spot the mistake.
    QTest::addRow("variables no number reads come last")
        << QStringList{QStringLiteral("PELX_COM0=%pty"), QStringLiteral("PELX_COM05=%pty"),
                       QStringLiteral("PELX_COM40000=%pty"), QStringLiteral("PELX_COM2=%pty")}
        << QStringList{QStringLiteral("  2 → %pty（存在）"),
                       QStringLiteral("  PELX_COM0 → %pty（端口号无效，不会使用）"),
                       QStringLiteral("  PELX_COM05 → %pty（端口号无效，不会使用）"),
                       QStringLiteral("  PELX_COM40000 → %pty（端口号无效，不会使用）")}
        << QStringList{};
    // With nothing left that counts as a mapping, the heading must be missing too. The three
    // look-alikes share the start of their values, so one search covers them all.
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

    // The data rows carry a placeholder because the system assigns the path of the pseudo-terminal
    // at run time.
    env.replaceInStrings(QStringLiteral("%pty"), m_pty.slavePath());
    lines.replaceInStrings(QStringLiteral("%pty"), m_pty.slavePath());
    // The empty port list and the explicit environment make the text depend on the row alone, not
    // on the machine.
    const QString text = PortHelpText(QList<PortListing>{}, EnvironmentOf(env));

    qsizetype at = 0;
    for (const QString &line : std::as_const(lines)) {
        // The leading newline ties the match to the start of a line, so "  5 → " cannot match in
        // the middle of one. It also means that the very first line of the text is never matched.
        const qsizetype found = text.indexOf(u'\n' + line, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1\nnot in order in\n%2").arg(line, text)));
        // The match is one character longer than the line because of the newline, so this lands on
        // the line's last character. A line of 4 found at 10 fills 10 to 14, and the search goes
        // on at 14, in time for a newline at 15.
        at = found + line.size();
    }
    for (const QString &a : std::as_const(absent))
        QVERIFY2(!text.contains(a), qPrintable(text));
}

// Works on whatever ports the machine has, including none, so the expectations are worked out from
// the list and not written down.
void tst_PortHelp::realPorts()
{
    const QList<PortListing> infos = AvailablePorts();
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString text = PortHelpText(infos, env);
    qInfo("%lld serial ports here", static_cast<long long>(infos.size()));

    if (infos.isEmpty())
        QVERIFY(text.startsWith(QStringLiteral("当前未找到串口\n")));
    // With three ports more than the limit, the text has to say that 3 are not listed.
    if (infos.size() > kPortHelpMaxListed) {
        QVERIFY(text.contains(
            QStringLiteral("…另有 %1 个未列出").arg(infos.size() - kPortHelpMaxListed)));
    }
    qsizetype listed = 0;
    for (const PortListing &port : infos) {
        const QString typed = WhatToType(port, env);
        // What the tooltip tells the operator to type must open the port it names.
        bool isNumber = false;
        // toInt() tells the two forms of input apart: a plain number is turned back into a device
        // and compared with the port, anything else has to be accepted as a device name.
        const int n = typed.toInt(&isNumber);
        if (isNumber)
            QVERIFY2(Names(MSComm::DeviceForPort(n), port), qPrintable(port.systemLocation));
        else
            QVERIFY2(NamesDevice(typed), qPrintable(typed));
        // What to type is checked for each port, but ports beyond the limit have no line in the
        // text, so a missing line is counted and not failed at once.
        if (text.contains(QStringLiteral("  %1 → %2").arg(typed, ShownAs(port))))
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
    QTest::newRow("hung up")
        << HungUpReason() << false
        << "串口 COM7 已断开：设备已挂断：已拔出，或另一端已关闭。设备恢复后请再次点击“连 接”。"
        << "Port COM7 was lost: the device hung up: unplugged, or its other end closed. Click "
           "\"Connect\" again once the device is back.";
    // The system's reason brings its own full stop; the sentence has one.
    QTest::newRow("lost, system's words") << "The device is not connected." << false
        << "串口 COM7 已断开：The device is not connected。设备恢复后请再次点击“连 接”。"
        << "Port COM7 was lost: The device is not connected. Click \"Connect\" again once the "
           "device is back.";
    QTest::newRow("lost, system's words in Chinese") << "设备已移除。" << false
        << "串口 COM7 已断开：设备已移除。设备恢复后请再次点击“连 接”。"
        << "Port COM7 was lost: 设备已移除. Click \"Connect\" again once the device is back.";
}

void tst_PortHelp::reasonsInTheWindowsLanguage()
{
    QFETCH(QString, reason);
    QFETCH(bool, opening);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    const QString device = QStringLiteral("COM7");
    const auto told = [&] {
        return opening ? hints::OpenFailed(OpenFailure{OpenFailure::Kind::Unexplained, device,
                                                       reason, {}, 0, {}, {}})
                       : hints::PortLost(device, reason);
    };
    QVERIFY(language::Install(QStringLiteral("zh_CN")));
    QCOMPARE(told(), chinese);
    QVERIFY(language::Install(QStringLiteral("en")));
    QCOMPARE(told(), english);
    QVERIFY(language::Install(QStringLiteral("zh_CN")));
}

// What the diagnosis of a failed open found, as the window tells it in either language: the
// process that holds the port, the group to join, the lock file to remove, and the system's
// common reasons in the window's own words.
void tst_PortHelp::openFailuresInTheWindowsLanguage_data()
{
    using Kind = OpenFailure::Kind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::addColumn<qint64>("sizeLimit");
    const auto row = [](const char *name, Kind kind, const QString &reason, const char *zh,
                        const char *en, qint64 sizeLimit = -1) {
        QTest::addRow("%s", name) << static_cast<int>(kind) << reason << QString::fromUtf8(zh)
                                  << QString::fromUtf8(en) << sizeLimit;
    };
    row("held by a process", Kind::InUse, {}, "被进程 1234（minicom）占用",
        "is in use by process 1234 (minicom)");
    row("no permission", Kind::NoPermission, {}, "请把当前用户加入 dialout 组",
        "add yourself to the dialout group");
    row("a stale lock", Kind::StaleLock, {}, "sudo rm /run/lock/LCK..ttyUSB0",
        "sudo rm /run/lock/LCK..ttyUSB0");
    row("a lock file over the size limit", Kind::LockNotWritten, {},
        "无法写入串口 /dev/ttyUSB0 的锁文件，未连接：文件大小上限（ulimit -f）只有 0 字节。",
        "cannot write the lock file of port /dev/ttyUSB0; not connected: the file size limit "
        "(ulimit -f) is 0 bytes",
        0);
    row("a lock file not written", Kind::LockNotWritten, {},
        "无法写入串口 /dev/ttyUSB0 的锁文件，未连接：",
        "cannot write the lock file of port /dev/ttyUSB0; not connected");
    row("no serial port", Kind::NotSerialPort, {}, "/dev/ttyUSB0 不是串口",
        "/dev/ttyUSB0 is not a serial port");
    row("missing", Kind::Missing, {}, "串口 /dev/ttyUSB0 不存在，未连接。", "does not exist");
    row("no such file", Kind::Unexplained, qt_error_string(ENOENT), "：没有这个文件或设备",
        ": no such file or device");
    row("busy", Kind::Unexplained, qt_error_string(EBUSY), "：设备正忙", ": the device is busy");
    row("input/output error", Kind::Unexplained, qt_error_string(EIO), "：输入/输出错误",
        ": input/output error");
}

void tst_PortHelp::openFailuresInTheWindowsLanguage()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(qint64, sizeLimit);
    OpenFailure f{static_cast<OpenFailure::Kind>(kind), QStringLiteral("/dev/ttyUSB0"), reason,
                  QStringLiteral("dialout"), 1234, QStringLiteral("minicom"),
                  QStringLiteral("/run/lock/LCK..ttyUSB0"), sizeLimit};
    QVERIFY(language::Install(QStringLiteral("zh_CN")));
    QVERIFY2(hints::OpenFailed(f).contains(chinese), qPrintable(hints::OpenFailed(f)));
    // The state line of a port lost for a reason of the system's says it the same way.
    if (!reason.isEmpty())
        QVERIFY2(hints::LinkLost(f.device, reason).contains(chinese.sliced(1)),
                 qPrintable(hints::LinkLost(f.device, reason)));
    QVERIFY(language::Install(QStringLiteral("en")));
    const QString en = hints::OpenFailed(f);
    QVERIFY2(en.contains(english, Qt::CaseInsensitive), qPrintable(en));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QVERIFY2(!han.match(en).hasMatch(), qPrintable(en));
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

    // Sends the help event straight to the field, which avoids the hover delay and the real mouse
    // pointer. Delivery is synchronous, so the tooltip's text can be read right afterwards.
    const auto hover = [&] {
        const QPoint at(4, 4);
        QHelpEvent ev(QEvent::ToolTip, at, ui.Text2->mapToGlobal(at));
        QApplication::sendEvent(ui.Text2, &ev);
        return QToolTip::text();
    };

    // Set after the help was installed, so even the first tooltip depends on the environment being
    // read on hover.
    setVariable(QStringLiteral("PELX_COM5"), m_pty.slavePath());
    const QString first = hover();
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(first.contains(QStringLiteral("  5 → %1（存在）").arg(m_pty.slavePath())),
             qPrintable(first));
    QVERIFY2(!first.contains(QStringLiteral("/nonexistent/pelx-later")), qPrintable(first));

    // Set while the window is open: the next tooltip must already know it, and forget PELX_COM5.
    setVariable(QStringLiteral("PELX_COM23"), QStringLiteral("/nonexistent/pelx-later"));
    // The key stays in m_set, and cleanup() simply unsets it a second time.
    qunsetenv("PELX_COM5");
    const QString second = hover();
    QVERIFY2(second.contains(QStringLiteral("  23 → /nonexistent/pelx-later（不存在）")),
             qPrintable(second));
    QVERIFY2(!second.contains(m_pty.slavePath()), qPrintable(second));
}

namespace {

// One adapter has a description and a manufacturer, the other a description alone, so entries are
// tried with and without the second part. Their names differ enough for typed letters to pick out
// one of them.
QList<PortListing> TwoAdapters()
{
    PortListing usb = Port(QStringLiteral("ttyUSB7"));
    usb.description = QStringLiteral("USB-Serial Controller");
    usb.manufacturer = QStringLiteral("Prolific");
    PortListing ftdi = Port(QStringLiteral("ttyACM4"));
    ftdi.description = QStringLiteral("RS-485 Bridge");
    return {usb, ftdi};
}

// Opens the port field's list with Down, as the operator does: its completer, or null when the
// list does not show.
QCompleter *openPortList(QLineEdit *field)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    QCompleter *c = PortCompleter(field);
    return c && QTest::qWaitFor([c] { return c->popup()->isVisible(); }) ? c : nullptr;
}

// Reads the completion model, not the source model: it holds the rows that match what was typed,
// in the order the popup shows them.
QStringList shownChoices(const QCompleter *c)
{
    QStringList out;
    const QAbstractItemModel *m = c->completionModel();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

// The window with its port field listing the two adapters above (the test may change them).
struct ListedWindow : ConsoleWindow
{
    ListedWindow()
    {
        SetPortLister(ui.Text2, [this] { return ports; });
    }
    QList<PortListing> ports = TwoAdapters();
};

} // namespace

void tst_PortHelp::completerListsAfterTheFirstFrame()
{
    // A port the list offers on any system: it shows whether the ports have been walked.
    setVariable(QStringLiteral("PELX_COM3"), m_pty.slavePath());
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    const QCompleter *c = PortCompleter(ui.Text2);
    QVERIFY(c);
    const auto entries = [c] {
        QStringList out;
        for (int r = 0; r < c->model()->rowCount(); ++r)
            out << c->model()->index(r, 0).data().toString();
        return out;
    };
    QCOMPARE(entries(), QStringList()); // nothing walked while the window is built

    // Once the field has been painted, the list follows the frame, as full as a reading asked
    // for by hand.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui.Text2->repaint();
    QCoreApplication::sendPostedEvents();
    const QStringList listed = entries();
    QVERIFY2(listed.filter(QStringLiteral("3 → ") + m_pty.slavePath()).size() == 1,
             qPrintable(listed.join(u'\n')));
    SetPortLister(ui.Text2, nullptr);
    QCOMPARE(entries(), listed);
}

void tst_PortHelp::completerOffersThePorts()
{
    ListedWindow rig;
    QVERIFY(showActive(rig.window));
    const QRect field = rig.ui.Text2->geometry();
    QCompleter *c = openPortList(rig.ui.Text2);
    QVERIFY(c);
    const QStringList shown = shownChoices(c);
    QCOMPARE(shown.size(), 2);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QVERIFY2(shown[0].startsWith(WhatToType(rig.ports[0], env)), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral("USB-Serial Controller Prolific")),
             qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(QStringLiteral("RS-485 Bridge")), qPrintable(shown[1]));
    // Wider than the narrow field, so that the names can be read.
    QVERIFY(c->popup()->width() > rig.ui.Text2->width());

    // A choice writes what to type for it, nothing more; the field stays where it is.
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(rig.ui.Text2->text(), WhatToType(rig.ports[1], env));
    QCOMPARE(rig.ui.Text2->geometry(), field);
    QCOMPARE(QApplication::focusWidget(), rig.ui.Text2);
}

void tst_PortHelp::completerOffersMappedPorts()
{
    // The virtual board and an adapter the system does not list are reached through PELX_COM<N>:
    // the list offers their numbers, but not a variable whose device is absent.
    setVariable(QStringLiteral("PELX_COM3"), m_pty.slavePath());
    setVariable(QStringLiteral("PELX_COM4"), QStringLiteral("/nonexistent/pelx-port"));
    ListedWindow rig;
    QVERIFY(showActive(rig.window));
    QCompleter *c = openPortList(rig.ui.Text2);
    QVERIFY(c);
    const QStringList shown = shownChoices(c);
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[2].startsWith(QStringLiteral("3 → ") + m_pty.slavePath()), qPrintable(shown[2]));
    QVERIFY2(shown[2].contains(QStringLiteral("PELX_COM3")), qPrintable(shown[2]));
    QTest::keyClick(c->popup(), Qt::Key_Up); // from the field's row to the last entry
    QTest::keyClick(c->popup(), Qt::Key_Return);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(rig.ui.Text2->text(), QStringLiteral("3"));
}

// The port the operator connected to heads the list from then on, though it was listed last.
void tst_PortHelp::portsUsedBeforeComeFirst()
{
    setVariable(QStringLiteral("PELX_COM3"), m_pty.slavePath());
    ListedWindow rig;
    QVERIFY(showActive(rig.window));
    rig.ui.Text2->setText(QStringLiteral("3"));
    rig.ui.Command1->click();
    QVERIFY(rig.window.comm().PortOpen());
    QCompleter *c = openPortList(rig.ui.Text2);
    QVERIFY(c);
    const QStringList shown = shownChoices(c);
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith(QStringLiteral("3 → ") + m_pty.slavePath()), qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(QStringLiteral("USB-Serial Controller")), qPrintable(shown[1]));
}

void tst_PortHelp::completerFiltersAsYouType()
{
    ListedWindow rig;
    QVERIFY(showActive(rig.window));
    rig.ui.Text2->setFocus();
    rig.ui.Text2->selectAll();
    QTest::keyClicks(rig.ui.Text2, QStringLiteral("acm"));
    QCompleter *c = PortCompleter(rig.ui.Text2);
    QTRY_VERIFY(c->popup()->isVisible());
    QCOMPARE(shownChoices(c).size(), 1);
    QVERIFY(shownChoices(c)[0].contains(QStringLiteral("RS-485 Bridge")));

    // A port number is typed as always: no list opens in the way of the click on "连 接".
    // As with the direction box's list, the first Esc closes the list, the next one stops.
    QSignalSpy stops(rig.ui.Command7, &QAbstractButton::clicked);
    QTest::keyClick(c->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!c->popup()->isVisible());
    QCOMPARE(stops.count(), 0);
    QTest::keyClick(rig.ui.Text2, Qt::Key_Escape);
    QCOMPARE(stops.count(), 1);
    const QList<PortListing> numbered{Port(QStringLiteral("ttyS2"), QStringLiteral("/dev/ttyS2"))};
    SetPortLister(rig.ui.Text2, [&] { return numbered; });
    rig.ui.Text2->clear();
    const QString number = WhatToType(numbered[0], QProcessEnvironment::systemEnvironment());
    QTest::keyClicks(rig.ui.Text2, number.left(1));
    QVERIFY(!c->popup()->isVisible());
    QCOMPARE(rig.ui.Text2->text(), number.left(1));
}

void tst_PortHelp::completerSurvivesChangesAndLongNames()
{
    ListedWindow rig;
    rig.ports[0].description = QString(5000, u'长'); // an adapter that names itself at length
    QVERIFY(showActive(rig.window));
    QCompleter *c = openPortList(rig.ui.Text2);
    QVERIFY(c);
    QVERIFY(c->popup()->width() <= kPortPopupMaxWidth);
    for (const QString &entry : shownChoices(c))
        QVERIFY(entry.size() <= kPortChoiceMaxChars);

    // The ports go away, and come back, while the list is open.
    QTest::keyClick(c->popup(), Qt::Key_Down);
    rig.ports.clear();
    SetPortLister(rig.ui.Text2, [&] { return rig.ports; });
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    rig.ports = TwoAdapters();
    SetPortLister(rig.ui.Text2, [&] { return rig.ports; });
    QTest::keyClick(rig.ui.Text2, Qt::Key_Escape);
    QTRY_VERIFY(!c->popup()->isVisible());
    // The field still holds its own text or a port's, and opens the list anew.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList valid{QStringLiteral("1"), WhatToType(rig.ports[0], env),
                            WhatToType(rig.ports[1], env)};
    QVERIFY2(valid.contains(rig.ui.Text2->text()), qPrintable(rig.ui.Text2->text()));
    QTest::keyClick(rig.ui.Text2, Qt::Key_Down);
    QTRY_VERIFY(c->popup()->isVisible());
    QCOMPARE(shownChoices(c).size(), 2);
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_PortHelp)
#include "tst_porthelp.moc"
