// SPDX-License-Identifier: MIT
// The window's actions and context menu (windowactions.h): Esc stops the motor from every
// control, the menu of a right click and the parameter files it lists lately.

#include "connectionlamp.h"
#include "consolerig.h"
#include "look.h"
#include "parameterfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

// The texts of a menu's actions with their shortcuts, separators left out.
QStringList entries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a->text() + u'|' + a->shortcut().toString();
    return out;
}

// Sends a right click to `target` and returns what the popup that opened showed, closing it.
QString popupFor(QWidget *target)
{
    QString seen = QStringLiteral("no popup");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            auto *menu = qobject_cast<QMenu *>(popup);
            seen = menu && menu->objectName() == u"windowMenu" ? entries(menu).join(u';')
                                                               : QStringLiteral("own menu");
            popup->close();
            poll.stop();
        }
    });
    poll.start(10);
    const QPoint at(target->width() / 2, target->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &e);
    // The window's menu runs its own loop until the poll closes it; a field's menu does not.
    if (!QTest::qWaitFor([&] { return !poll.isActive(); }, 5000))
        seen = QStringLiteral("no popup");
    return seen;
}

} // namespace

class tst_WindowActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escStopsFromEveryFocusableControl_data();
    void escStopsFromEveryFocusableControl();
    void secondEscStopsWhenTheDropDownIsOpen();
    void escThatCannotSendSaysWhy();
    void identityCodesAreNeverAddressed_data();
    void identityCodesAreNeverAddressed();
    void contextMenu_data();
    void contextMenu();
    void recentParameterFiles();
    void disconnectThenConnectAnotherPort();
};

void tst_WindowActions::escStopsFromEveryFocusableControl_data()
{
    QTest::addColumn<QString>("control");
    // Every control that Tab reaches: the fields, the buttons, the slider and the log.
    Console console;
    Monitorfrm &w = console.window();
    const QRegularExpression control(QStringLiteral("^(Text|Command|Combo|HScroll)\\d+$"));
    QStringList names;
    for (const QWidget *c : w.findChildren<QWidget *>())
        if ((c->focusPolicy() & Qt::TabFocus) && control.match(c->objectName()).hasMatch())
            names << c->objectName();
    QCOMPARE(names.size(), 43);
    for (const QString &name : names)
        QTest::addRow("%s", qPrintable(name)) << name;
}

void tst_WindowActions::escStopsFromEveryFocusableControl()
{
    QFETCH(QString, control);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    QWidget *w = rig.child(control);
    w->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w);
    // A field being edited: its cursor moved, part of it selected (Combo5 passes the keys on to
    // its line edit).
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) {
        QTest::keyClick(w, Qt::Key_Home);
        QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    }
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QVERIFY(rig.hints.isEmpty());
    QCOMPARE(rig.ui.Text2->text(), QStringLiteral("1")); // no field changed on the way
    QCOMPARE(rig.ui.Text9->text(), QStringLiteral("1"));
}

void tst_WindowActions::secondEscStopsWhenTheDropDownIsOpen()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    rig.ui.Combo5->setFocus();
    rig.ui.Combo5->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QCOMPARE(rig.ui.Combo5->currentText(), QStringLiteral("正向"));
}

void tst_WindowActions::escThatCannotSendSaysWhy()
{
    ConsoleRig rig;
    QVERIFY(showActive(rig.window));
    QTest::keyClick(rig.ui.Text1, Qt::Key_Escape); // port not connected
    QCOMPARE(rig.lastHintAt(), rig.ui.Command7);
    QVERIFY(rig.lastHint().contains(QStringLiteral("串口未连接")));

    QVERIFY(rig.connect());
    rig.setText(QStringLiteral("Text9"), QStringLiteral("256"));
    QTest::keyClick(rig.ui.Text9, Qt::Key_Escape);
    QCOMPARE(rig.lastHintAt(), rig.ui.Text9);
    QVERIFY(rig.lastHint().contains(QStringLiteral("设备ID号")));
    QVERIFY(rig.pty.read(1, 200).isEmpty());
}

// 189 and 190 in byte 2 are SetId's and ReadId's codes, which every board on the line obeys:
// no way of sending addresses them, and SetId does not give them as a new ID.
void tst_WindowActions::identityCodesAreNeverAddressed_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("how"); // a button's name, "Esc" or "menu"
    QTest::addColumn<QByteArray>("frame"); // empty: refused
    for (const char *id : {"189", "190"}) {
        for (const char *how : {"Command6", "Command35", "Command16", "Command27", "Command10",
                                "Command34", "Command24", "Esc", "menu"})
            QTest::addRow("%s %s", id, how) << id << how << QByteArray();
    }
    QTest::addRow("188 Esc") << "188" << "Esc" << QByteArray("ff aa bc 03 06 00 00 00 00 6e");
    QTest::addRow("191 menu") << "191" << "menu" << QByteArray("ff aa bf 03 06 00 00 00 00 71");
    QTest::addRow("188.6 Esc") << "188.6" << "Esc" << QByteArray(); // ToByte: 189
    QTest::addRow("191 SetId") << "191" << "Command24" << QByteArray("ff aa bd bf 00 00 00 00 00 25");
    // ReadId reads no field: it is the identity frame itself.
    QTest::addRow("189 ReadId") << "189" << "Command25" << QByteArray("ff aa be 00 00 00 00 00 00 67");
}

void tst_WindowActions::identityCodesAreNeverAddressed()
{
    QFETCH(QString, id);
    QFETCH(QString, how);
    QFETCH(QByteArray, frame);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    rig.setText(QStringLiteral("Text9"), id);
    if (how == u"Esc")
        QTest::keyClick(rig.ui.Text1, Qt::Key_Escape);
    else if (how == u"menu")
        rig.console.actions().stopAction()->trigger();
    else
        rig.click(how);
    if (!frame.isEmpty()) {
        QCOMPARE(rig.wire().toHex(' '), frame);
        return;
    }
    QVERIFY(rig.pty.read(1, 200).isEmpty());
    QCOMPARE(rig.lastHintAt(), rig.ui.Text9);
    const QString shown = id == u"188.6" ? QStringLiteral("189") : id;
    QVERIFY2(rig.lastHint().contains(QStringLiteral("设备ID号 %1（").arg(shown)) &&
                 rig.lastHint().contains(QStringLiteral("线上每块板卡都会执行")),
             qPrintable(rig.lastHint()));
    QCOMPARE(look::FaceColour(rig.ui.Command34), look::kGreen); // a refused save stays green
    QCOMPARE(rig.window.comm().RThreshold(), 7);               // a refused read-back raises none
}

void tst_WindowActions::contextMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("windowMenu");
    QTest::addRow("background") << "Monitorfrm" << true;
    QTest::addRow("label") << "Label4" << true;
    QTest::addRow("group box") << "Frame3" << true;
    QTest::addRow("indicator") << "Shape1" << true;
    QTest::addRow("field") << "Text1" << false;
}

void tst_WindowActions::contextMenu()
{
    QFETCH(QString, target);
    QFETCH(bool, windowMenu);
    Console console;
    Monitorfrm &w = console.window();
    QVERIFY(showActive(w));
    QWidget *t = target == u"Monitorfrm" ? &w : w.findChild<QWidget *>(target);
    const QString seen = popupFor(t);
    if (windowMenu)
        QCOMPARE(seen, QStringLiteral("停止电机|Esc;断开连接|;通信记录…|F12;保存参数到文件…|Ctrl+S;"
                                      "从文件载入参数…|Ctrl+O;最近的参数文件|;帮助…|F1;关于…|"));
    else
        QCOMPARE(seen, QStringLiteral("own menu"));
}

// "断开连接" closes the port, and "连 接" then opens the port the field names: ports are switched
// without a restart.
void tst_WindowActions::disconnectThenConnectAnotherPort()
{
    ConsoleRig rig;
    QAction *disconnect = rig.console.actions().disconnectAction();
    const auto offered = [&] {
        const std::unique_ptr<QMenu> menu = rig.console.actions().contextMenu();
        return menu->actions().contains(disconnect) && disconnect->isEnabled();
    };
    QVERIFY(!offered()); // nothing to close yet
    QVERIFY(rig.connect());
    QVERIFY(offered());
    // "连 接" on the open port keeps its hint: nothing to connect.
    rig.click(QStringLiteral("Command1"));
    QVERIFY2(rig.lastHint().contains(u"无需再次连接"_s), qPrintable(rig.lastHint()));

    disconnect->trigger();
    QVERIFY(!rig.window.comm().PortOpen());
    QCOMPARE(rig.window.linkState(), LinkState::Closed);
    QVERIFY2(rig.window.linkText().contains(u"已断开连接"_s) &&
                 rig.window.linkText().contains(rig.pty.slavePath().sliced(5)),
             qPrintable(rig.window.linkText()));
    QVERIFY(!offered());
    rig.click(QStringLiteral("Command6")); // nothing goes out on a closed port
    QVERIFY(rig.lastHint().contains(u"串口未连接"_s));
    QVERIFY(rig.pty.read(1, 200).isEmpty());

    PtyPair other;
    rig.setText(QStringLiteral("Text2"), other.slavePath());
    rig.click(QStringLiteral("Command1"));
    QVERIFY(rig.window.comm().PortOpen());
    QCOMPARE(rig.window.linkState(), LinkState::Connected);
    QVERIFY(rig.window.linkText().contains(other.slavePath().sliced(5)));
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(other.read(10, 500).toHex(' '), QByteArray("ff aa 01 03 09 00 00 00 00 b6"));
    QVERIFY(rig.pty.readNow().isEmpty());
}

void tst_WindowActions::recentParameterFiles()
{
    ConsoleRig rig;
    ParameterFiles &files = rig.console.files();
    QTemporaryDir dir;
    const auto recentMenu = [&] {
        std::unique_ptr<QMenu> menu = rig.console.actions().contextMenu();
        auto *recent = menu->findChild<QMenu *>(QStringLiteral("recentFilesMenu"));
        QStringList paths;
        for (const QAction *a : recent->actions())
            paths << a->toolTip();
        return std::pair{recent->isEnabled(), paths};
    };
    QCOMPARE(recentMenu(), std::pair(false, QStringList()));

    // Saved, then loaded: listed once each, the newest first, at most kRecentFiles.
    QStringList saved;
    for (int i = 0; i < ParameterFiles::kRecentFiles + 2; ++i) {
        saved.prepend(dir.filePath(QStringLiteral("p%1.json").arg(i)));
        QVERIFY(files.saveTo(saved.first()));
    }
    QVERIFY(files.loadFrom(saved[3]));
    QStringList expected = saved.first(ParameterFiles::kRecentFiles);
    expected.move(3, 0);
    QCOMPARE(files.recentFiles(), expected);
    QStringList shown;
    for (const QString &p : expected)
        shown << QDir::toNativeSeparators(p);
    QCOMPARE(recentMenu(), std::pair(true, shown));

    // A refused file is not listed.
    QVERIFY(!files.loadFrom(dir.filePath(QStringLiteral("missing.json"))));
    QCOMPARE(files.recentFiles(), expected);

    // Choosing an entry loads it.
    rig.setText(QStringLiteral("Text1"), QStringLiteral("2.2"));
    std::unique_ptr<QMenu> menu = rig.console.actions().contextMenu();
    menu->findChild<QMenu *>(QStringLiteral("recentFilesMenu"))->actions().at(1)->trigger();
    QCOMPARE(rig.ui.Text1->text(), QStringLiteral("1.8"));
    QCOMPARE(files.recentFiles().first(), expected.at(1));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_WindowActions t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowactions.moc"
