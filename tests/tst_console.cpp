// SPDX-License-Identifier: MIT
#include "consolerig.h"
#include "hintballoon.h"
#include "look.h"
#include "parameterfiles.h"
#include "receivelog.h"
#include "startfolder.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace pelx;

namespace {

// The stop frame for device ID 1, written as toHex(' ') prints it: lower case, with blanks between
// the bytes. Comparing the whole wire with it also proves that no second frame was sent.
const QByteArray kStopFrame = "ff aa 01 03 06 00 00 00 00 b3";

// Recognises the hint by its phrase for a board that did not answer. Other hints, such as a
// refused action, arrive through the same signal and must not be counted.
bool isSilenceHint(const QString &text)
{
    return text.contains(QStringLiteral("板卡没有应答"));
}

// The spy keeps one argument list per signal; the hint's text is the second argument, at index 1.
qsizetype silenceHints(const QSignalSpy &hints)
{
    return std::count_if(hints.begin(), hints.end(), [](const QList<QVariant> &h) {
        return isSilenceHint(h.at(1).toString());
    });
}

// Shows the window active, as the operator has it, so that its shortcuts are live.
bool showActive(Monitorfrm &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// The texts of a menu's actions with their shortcuts, separators left out.
QStringList entries(const QMenu *menu)
{
    // An action without a shortcut still gets its bar, as in "关于…|", so a shortcut that appears or
    // disappears changes the list.
    QStringList out;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a->text() + u'|' + a->shortcut().toString();
    return out;
}

// Sends a right click to `target` and returns what the popup that opened showed, closing it.
QString popupFor(QWidget *target)
{
    // Remains the answer when nothing opens before the time is up, so a missing popup shows in the
    // comparison instead of hanging the test.
    QString seen = QStringLiteral("no popup");
    QTimer poll;
    // Runs on the timer because sendEvent below may not return while a menu is open. The poll
    // reads the popup first and closes it afterwards, and stopping the timer is the sign that a
    // popup was seen.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // The window's own menu is known by its object name. Any other popup, such as the edit
            // menu of a field, is reported as "own menu" without its entries.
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

// Drives the whole console window the way an operator does, with keys, clicks and dialogs. Most
// tests build a ConsoleRig, whose connect opens the port on a pseudo terminal: frames sent by the
// window are read back through wire(), and bytes written to the terminal arrive as the board's
// answers. Hints, trace lines and widget states are then compared. Since each test makes its own
// window, none relies on what another left behind.
class tst_Console : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escStopsFromEveryFocusableControl_data();
    void escStopsFromEveryFocusableControl();
    void secondEscStopsWhenTheDropDownIsOpen();
    void escThatCannotSendSaysWhy();
    void contextMenu_data();
    void contextMenu();
    void traceRecordsTheSession();
    void silenceIsToldOncePerStreak();
    void answeredFrameIsNotSilence();
    void traceWindow();
    void traceSaveDialogIsReadOnly();
    void logSaveDialogIsReadOnly();
    void traceOpensBesideTheConsole();
    void besideRect_data();
    void besideRect();
    void escStopsFromTheTraceWindow();
    void helpCardTellsEveryShortcut();
    void aboutTellsVersionLicenceAndFiles();
    void recentParameterFiles();
    void indicatorsTellTheirState();
};

void tst_Console::escStopsFromEveryFocusableControl_data()
{
    QTest::addColumn<QString>("control");
    // Every control that Tab reaches: the fields, the buttons, the slider and the log.
    Console console;
    Monitorfrm &w = console.window();
    // The names of the form's controls end in digits. The pattern thus leaves out the inner
    // widgets that Qt adds, such as the line edit within a combo box.
    const QRegularExpression control(QStringLiteral("^(Text|Command|Combo|HScroll)\\d+$"));
    QStringList names;
    for (const QWidget *c : w.findChildren<QWidget *>())
        if ((c->focusPolicy() & Qt::TabFocus) && control.match(c->objectName()).hasMatch())
            names << c->objectName();
    // Fixes the number of controls, so a control that drops out of the Tab order or changes its
    // name fails here instead of silently losing its row.
    QCOMPARE(names.size(), 43);
    for (const QString &name : names)
        QTest::addRow("%s", qPrintable(name)) << name;
}

// Each row opens a fresh connected window, puts the focus on one control and presses Esc. Exactly
// one stop frame must follow, whatever that control would do with the key itself.
void tst_Console::escStopsFromEveryFocusableControl()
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
        // Home and Shift+Right leave the first character selected, a state in which a field could
        // want Esc for its own editing.
        QTest::keyClick(w, Qt::Key_Home);
        QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    }
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QVERIFY(rig.hints.isEmpty());
    QCOMPARE(rig.ui.Text2->text(), QStringLiteral("1")); // no field changed on the way
    QCOMPARE(rig.ui.Text9->text(), QStringLiteral("1"));
}

// The first Esc belongs to the open list and only closes it; the second one stops the motor. The
// wire must hold a single stop frame at the end, which shows that the first sent nothing.
void tst_Console::secondEscStopsWhenTheDropDownIsOpen()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    rig.ui.Combo5->setFocus();
    rig.ui.Combo5->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The key goes to whichever widget has the focus after the list closed, as a real key press
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QCOMPARE(rig.ui.Combo5->currentText(), QStringLiteral("正向"));
}

void tst_Console::escThatCannotSendSaysWhy()
{
    ConsoleRig rig;
    QVERIFY(showActive(rig.window));
    QTest::keyClick(rig.ui.Text1, Qt::Key_Escape); // port not connected
    // The hint appears at the control that mends the problem: Command7 for the missing connection,
    // and Text9 below for the device ID.
    QCOMPARE(rig.lastHintAt(), rig.ui.Command7);
    QVERIFY(rig.lastHint().contains(QStringLiteral("串口未连接")));

    QVERIFY(rig.connect());
    // 256 is one more than a byte can hold, so the port is open this time but the address stops
    // the frame.
    rig.setText(QStringLiteral("Text9"), QStringLiteral("256"));
    QTest::keyClick(rig.ui.Text9, Qt::Key_Escape);
    QCOMPARE(rig.lastHintAt(), rig.ui.Text9);
    QVERIFY(rig.lastHint().contains(QStringLiteral("设备ID号")));
    QVERIFY(rig.pty.read(1, 200).isEmpty());
}

void tst_Console::contextMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("windowMenu");
    QTest::addRow("background") << "Monitorfrm" << true;
    QTest::addRow("label") << "Label4" << true;
    QTest::addRow("group box") << "Frame3" << true;
    QTest::addRow("indicator") << "Shape1" << true;
    QTest::addRow("field") << "Text1" << false;
}

void tst_Console::contextMenu()
{
    QFETCH(QString, target);
    QFETCH(bool, windowMenu);
    Console console;
    Monitorfrm &w = console.window();
    QVERIFY(showActive(w));
    // findChild searches the children of the window and not the window itself, so the background
    // row needs its own case.
    QWidget *t = target == u"Monitorfrm" ? &w : w.findChild<QWidget *>(target);
    const QString seen = popupFor(t);
    if (windowMenu)
        QCOMPARE(seen, QStringLiteral("停止电机|Esc;通信记录…|F12;保存参数到文件…|Ctrl+S;"
                                      "从文件载入参数…|Ctrl+O;最近的参数文件|;帮助…|F1;关于…|"));
    else
        QCOMPARE(seen, QStringLiteral("own menu"));
}

void tst_Console::traceRecordsTheSession()
{
    ConsoleRig rig;
    TraceModel &trace = rig.console.trace().model();
    // Clicked before the connection exists, so the first line of the trace is a refused action
    // with its reason.
    rig.click(QStringLiteral("Command6")); // before connecting: stopped, and why
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.wire().size(), 10);
    // Seven bytes, of which the first FF is extra: the answer proper begins with FF EF. The fourth
    // line of the trace is this chunk, after the refusal, the opened port and the sent frame.
    rig.pty.write(QByteArray::fromHex("ffffef01030300")); // the first chunk, with a stray FF
    QTRY_COMPARE(trace.lineCount(), 4);
    rig.setText(QStringLiteral("Text9"), QStringLiteral("300"));
    rig.click(QStringLiteral("Command8"));
    QCOMPARE(trace.lineCount(), 5);

    // The trace window is not open, so the model does not publish by itself; this call moves the
    // recorded lines into the rows.
    trace.publish();
    const auto row = [&](int r) {
        // The first two columns depend on the clock and are taken off, which leaves direction,
        // bytes and meaning for an exact comparison.
        QStringList c = TraceModel::columns(trace.line(r));
        c.removeFirst(); // the time of day
        c.removeFirst(); // the interval
        return c.join(u'|');
    };
    QCOMPARE(row(0),
             QStringLiteral("未发送||“运 行”串口未连接，未发送。请先输入串口号并点击“连 接”。"));
    // Only the start is compared: the path of the terminal differs from run to run, and more text
    // may follow it.
    QVERIFY2(row(1).startsWith(QStringLiteral("串口||串口 %1 已打开").arg(rig.pty.slavePath())),
             qPrintable(row(1)));
    QCOMPARE(row(2), QStringLiteral("发送|FF AA 01 03 09 00 00 00 00 B6|运行（设备 1）"));
    // What came on the line, the stray FF included, and that it was dropped.
    QCOMPARE(row(3),
             QStringLiteral("接收|FF FF EF 01 03 03 00|首次接收：开头多余的 FF 已丢弃；距离应答"));
    // A "确 定" is named after what it sets.
    QVERIFY2(row(4).startsWith(QStringLiteral("未发送||“确 定（运行距离）”设备ID号超出范围")),
             qPrintable(row(4)));
}

void tst_Console::silenceIsToldOncePerStreak()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    // Started before the click, so the time measured includes the whole wait and cannot come out
    // shorter than the silence it checks.
    QElapsedTimer clock;
    clock.start();
    rig.click(QStringLiteral("Command6"));
    QVERIFY(rig.hints.wait(5000));
    QVERIFY(clock.elapsed() >= SilenceWatch::kSilenceMs);
    QVERIFY(isSilenceHint(rig.lastHint()));
    QCOMPARE(rig.lastHintAt(), rig.ui.Command6); // beside the button that sent
    for (const char *check : {"A、B", "设备ID号 1", "9600", "8N1"})
        QVERIFY2(rig.lastHint().contains(QString::fromUtf8(check)), check);
    // Silence changes nothing but the hint: the button keeps its green face, and the threshold is
    // still 7, ready for an answer that comes late.
    QCOMPARE(look::FaceColour(rig.ui.Command6), look::kGreen);
    QCOMPARE(rig.window.comm().RThreshold(), 7);

    // The line stays silent: the streak goes on, and nothing more is said.
    rig.click(QStringLiteral("Command7"));
    // Three times the silent period goes by without any hint, so the second unanswered frame is
    // covered by the one already shown.
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 1);

    // One byte ends the streak, and takes the hint away that it makes untrue; the next silent
    // frame is told again.
    const HintBalloon &balloon = rig.window.hintBalloon();
    QVERIFY(!balloon.isHidden());
    QCOMPARE(balloon.text(), rig.lastHint());
    // The spy is in place before the byte is written, so its arrival cannot be missed.
    QSignalSpy bytes(&rig.window.comm(), &MSComm::bytesReceived);
    // A single byte is fewer than the threshold of 7. It still ends the streak, so what counts is
    // that something arrived and not that a whole answer was read.
    rig.pty.write(QByteArray(1, '\x0a'));
    QVERIFY(bytes.wait());
    QVERIFY(balloon.isHidden());
    rig.click(QStringLiteral("Command22"));
    QVERIFY(rig.hints.wait(5000));
    QCOMPARE(silenceHints(rig.hints), 2);
    QCOMPARE(rig.lastHintAt(), rig.ui.Command22);

    TraceModel &trace = rig.console.trace().model();
    trace.publish();
    // Three frames stayed unanswered but only two silence lines are recorded, as Command7 fell
    // into the streak begun by Command6.
    int silentLines = 0;
    for (int r = 0; r < trace.rowCount(); ++r)
        silentLines += trace.line(r).kind == TraceLine::Kind::Silence;
    QCOMPARE(silentLines, 2);
}

void tst_Console::answeredFrameIsNotSilence()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    // Each of the three frames gets a seven-byte answer at once, before the silent period can run
    // out.
    for (const char *button : {"Command8", "Command25", "Command19"}) {
        rig.click(QString::fromLatin1(button));
        QCOMPARE(rig.wire().size(), 10);
        rig.pty.write(QByteArray::fromHex("ffef0103030000"));
    }
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 0);
    // A refused action starts no wait either.
    rig.setText(QStringLiteral("Text9"), QStringLiteral("-1"));
    // The one hint is the refusal of device ID -1. Nothing went out, so there is nothing to wait
    // for and no silence hint may follow it.
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.hints.count(), 1);
    QVERIFY(!rig.hints.wait(3 * SilenceWatch::kSilenceMs));
    QCOMPARE(silenceHints(rig.hints), 0);
}

void tst_Console::traceWindow()
{
    // Not connected: every click is a stopped action, and no frame waits for an answer.
    ConsoleRig rig;
    ConsoleTrace &traced = rig.console.trace();
    TraceModel &trace = traced.model();
    rig.click(QStringLiteral("Command6"));
    // Lines are recorded all the same; publishing, the step that turns them into rows of the view,
    // starts with the window.
    QVERIFY(!trace.publishing()); // nobody looks yet

    rig.console.actions().traceAction()->trigger();
    TraceWindow &tw = traced.traceWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&tw));
    QCOMPARE(tw.windowTitle(), QStringLiteral("通信记录"));
    QVERIFY(trace.publishing());
    QCOMPARE(trace.rowCount(), 1);

    rig.click(QStringLiteral("Command7"));
    QTRY_COMPARE(trace.rowCount(), 2);

    tw.setPaused(true);
    QVERIFY(!trace.publishing());
    // While paused, a click adds a line but no row: lineCount goes to 3 and rowCount stays at 2.
    // The wait covers three publishing periods, so a late row would be caught.
    QSignalSpy inserted(&trace, &QAbstractItemModel::rowsInserted);
    rig.click(QStringLiteral("Command7"));
    QVERIFY(!inserted.wait(3 * TraceModel::kPublishMs));
    QCOMPARE(trace.rowCount(), 2);
    QCOMPARE(trace.lineCount(), 3);
    tw.setPaused(false);
    // Checked without waiting: ending the pause must bring the missing row at once, not with the
    // next period.
    QCOMPARE(trace.rowCount(), 3);

    QTemporaryDir dir;
    // The folder "missing" does not exist in the temporary directory, so opening the file fails
    // and the status line must say so.
    const QString bad = dir.filePath(QStringLiteral("missing/trace.txt"));
    // The chooser replaces the dialog, which would otherwise wait for a user. It holds the path by
    // reference, so the string must live until save has returned.
    tw.setSavePathChooser([&](QWidget *, const QString &, const QString &) { return bad; });
    tw.save(false);
    QVERIFY2(tw.status().contains(QStringLiteral("无法保存到")), qPrintable(tw.status()));
    const QString good = dir.filePath(QStringLiteral("trace.csv"));
    tw.setSavePathChooser([&](QWidget *, const QString &, const QString &) { return good; });
    tw.save(true);
    QVERIFY2(tw.status().contains(QStringLiteral("已保存 3 行")), qPrintable(tw.status()));
    QVERIFY(QFileInfo(good).size() > 0);

    tw.close();
    QVERIFY(!trace.publishing());

    // Closing the console closes the trace too, so that the program ends with its window.
    traced.showTrace();
    QVERIFY(tw.isVisible());
    rig.window.close();
    QVERIFY(!tw.isVisible());
}

// The trace's own save dialog offers no Delete, Rename or New Folder, as the parameter files'
// dialogs do not: Qt's Delete removes a folder with everything in it.
void tst_Console::traceSaveDialogIsReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    Console console;
    TraceWindow &tw = console.trace().traceWindow();
    tw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tw));
    bool seen = false, readOnly = false;
    // save does not return before its dialog is closed, so the timer that answers the dialog has
    // to be running first.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The dialog may be active before it is on the screen; the next tick tries again.
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // Typing a name and pressing Return ends the dialog as a user would, and the check for the
        // file at the end shows that the path was taken.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start(20);
    tw.save(false);
    QVERIFY(seen);
    QVERIFY(readOnly);
    QVERIFY(QFileInfo::exists(path)); // a read-only dialog still saves
}

// The receive log's "保存为文本…" too: read-only, starting where the other dialogs start.
void tst_Console::logSaveDialogIsReadOnly()
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool seen = false, readOnly = false;
    QString start;
    // Two polls work in turn: menuPoll finds the menu of the log and triggers its save entry, and
    // dialogPoll then looks into the dialog that this entry opens.
    QTimer dialogPoll;
    connect(&dialogPoll, &QTimer::timeout, &dialogPoll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        dialogPoll.stop();
        seen = true;
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        start = dialog->directory().absolutePath();
        // Closes the dialog without a choice, so the test leaves no file behind.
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
                // Started before the trigger, because the dialog may run its own loop inside that
                // call.
                dialogPoll.start(20);
                a->trigger();
            }
        menu->close();
    });
    menuPoll.start(20);
    const QPoint at = ui.Text16->rect().center();
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, ui.Text16->mapToGlobal(at));
    QApplication::sendEvent(ui.Text16, &open);
    QVERIFY(seen);
    QVERIFY(readOnly);
    QCOMPARE(start, QDir(DialogStartFolder()).absolutePath());
}

void tst_Console::traceOpensBesideTheConsole()
{
    Console root;
    Monitorfrm &w = root.window();
    QVERIFY(showActive(w));
    const QRect screen = w.screen()->availableGeometry();
    // A centred console leaves half of the free width on each side, so 360 pixels per side need
    // twice that. With a console 825 wide the screen must have at least 1545.
    if (screen.width() < w.frameGeometry().width() + 2 * 360)
        QSKIP("no room beside the console on this screen (ctest runs it on 1920 x 1080 too)");
    root.trace().showTrace();
    TraceWindow &tw = root.trace().traceWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&tw));
    const QRect console = w.frameGeometry();
    const QRect trace = tw.frameGeometry();
    QVERIFY2(!trace.intersects(console), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(trace.x())
                                                        .arg(trace.y())
                                                        .arg(trace.width())
                                                        .arg(trace.height())));
    QVERIFY(screen.contains(trace));
    QCOMPARE(tw.screen(), w.screen());
    // Cut to the room beside the console, it still shows what each line means.
    const QHeaderView *header = tw.view()->header();
    // More than 150 pixels of the Meaning column must lie within the view, since a window cut to a
    // narrow strip could push that column out of sight.
    QVERIFY2(header->sectionViewportPosition(TraceModel::Meaning) <
                 tw.view()->viewport()->width() - 150,
             qPrintable(QString::number(header->sectionViewportPosition(TraceModel::Meaning))));
    // A longer status line (paused, a saved file's path) does not widen it over the console.
    const int width = tw.width();
    tw.setPaused(true);
    // Gives the layout the chance to react to the longer status text; without it the old width
    // would be compared with itself.
    QCoreApplication::processEvents();
    QCOMPARE(tw.width(), width);
    QVERIFY(!tw.frameGeometry().intersects(console));
    QVERIFY2(tw.status().endsWith(QStringLiteral("（已暂停显示，记录继续）")),
             qPrintable(tw.status()));
    tw.setPaused(false);
    // Moved by the operator, it stays there when shown again.
    tw.move(tw.pos() + QPoint(0, 10));
    const QPoint moved = tw.pos();
    root.trace().showTrace();
    QCOMPARE(tw.pos(), moved);
}

void tst_Console::besideRect_data()
{
    QTest::addColumn<QRect>("console");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("expected");
    const QRect fullHd(0, 0, 1920, 1080);
    // The console centred on 1920 x 1080: 548 pixels free on each side.
    const QRect centred(548, 217, 825, 647);
    // The console ends at 548 + 825 = 1373, which leaves 547 to the right. 500 fits there, so the
    // window starts at 1373 on the console's own top line.
    QTest::addRow("fits right") << centred << fullHd << QSize(500, 400)
                                << QRect(1373, 217, 500, 400);
    // 980 fits on neither side. The left has 548 pixels and the right 547, so the window goes left
    // and is cut to 548.
    QTest::addRow("too wide for either side: cut to the larger room")
        << centred << fullHd << QSize(980, 520) << QRect(0, 217, 548, 520);
    QTest::addRow("console at the right edge: left")
        << QRect(1095, 100, 825, 647) << fullHd << QSize(980, 520) << QRect(115, 100, 980, 520);
    // Beside the console there are only 20 pixels, fewer than the least width of 360. Below it 580
    // are free, enough for the full height of 520.
    QTest::addRow("console wide on the top: below")
        << QRect(0, 0, 1900, 500) << fullHd << QSize(980, 520) << QRect(0, 500, 980, 520);
    // On the console's top line the window would end at 700 + 520 = 1220, so it moves up to 1080 -
    // 520 = 560.
    QTest::addRow("kept on the screen's height")
        << QRect(0, 700, 825, 380) << fullHd << QSize(600, 520) << QRect(825, 560, 600, 520);
    QTest::addRow("second screen, to the left of the first")
        << QRect(-1372, 217, 825, 647) << QRect(-1920, 0, 1920, 1080) << QSize(500, 400)
        << QRect(-547, 217, 500, 400);
    // The width is cut to the 820 of the screen and the height to the least 200, placed at the
    // bottom edge: 620 - 200 = 420. Here the window has to overlap the console.
    QTest::addRow("no room anywhere: the least size, on the screen")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 820, 620) << QSize(980, 520)
        << QRect(0, 420, 820, 200);
}

void tst_Console::besideRect()
{
    QFETCH(QRect, console);
    QFETCH(QRect, screen);
    QFETCH(QSize, wanted);
    QFETCH(QRect, expected);
    // The last argument is the least size, 360 x 200: a side with less room than that does not
    // count.
    const QRect r = BesideRect(console, screen, wanted, QSize(360, 200));
    QCOMPARE(r, expected);
}

void tst_Console::escStopsFromTheTraceWindow()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    rig.console.trace().showTrace();
    TraceWindow &tw = rig.console.trace().traceWindow();
    QApplication::setActiveWindow(&tw);
    QVERIFY(QTest::qWaitForWindowActive(&tw));
    // From the list of lines and from a button of the trace window alike.
    tw.view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tw.view());
    // wire() is read after each key press, so each comparison covers the one Esc before it.
    QTest::keyClick(tw.view(), Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    auto *pause = tw.findChild<QPushButton *>(QStringLiteral("tracePause"));
    pause->setFocus();
    QTest::keyClick(pause, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QVERIFY(tw.isVisible()); // Esc stops the motor; it does not close the trace
}

void tst_Console::helpCardTellsEveryShortcut()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QVERIFY(showActive(rig.window));
    QTest::keyClick(rig.ui.Text1, Qt::Key_F1);
    QMessageBox &card = rig.console.cards().helpCard();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(!card.isModal()); // the console stays usable beside it
    const QString text = card.text();
    const WindowActions &x = rig.console.actions();
    // The expected texts come from the actions themselves, so a shortcut or a name changed there
    // must show up in the card too. The ellipsis is taken off, as the card names the action
    // without it.
    for (const QAction *a : {x.stopAction(), x.traceAction(), x.saveParametersAction(),
                             x.loadParametersAction(), x.helpAction()}) {
        QVERIFY2(text.contains(a->shortcut().toString(QKeySequence::NativeText)),
                 qPrintable(a->shortcut().toString()));
        QVERIFY2(text.contains(QString(a->text()).remove(u'…')), qPrintable(a->text()));
    }
    for (const char *about : {"提示", "板卡没有应答", "红色表示输入有效", "串口号"})
        QVERIFY2(text.contains(QString::fromUtf8(about)), about);
    // Esc stops the motor from the card too.
    QApplication::setActiveWindow(&card);
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QTest::keyClick(&card, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
}

void tst_Console::aboutTellsVersionLicenceAndFiles()
{
    Console console;
    Monitorfrm &w = console.window();
    QVERIFY(showActive(w));
    console.actions().aboutAction()->trigger();
    QMessageBox &box = console.cards().aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString text = box.text();
    // The temporary folder is compared in its escaped form because the box shows HTML, in which a
    // character such as & would be written differently.
    for (const QString &part : {QStringLiteral("版本 1.00"), QStringLiteral("MIT"),
                                QDir::toNativeSeparators(QDir::tempPath()).toHtmlEscaped(),
                                QStringLiteral("pelx-receivelog-"), QStringLiteral("pelx-trace-"),
                                QStringLiteral("PELX-RS485上位机调试软件")})
        QVERIFY2(text.contains(part), qPrintable(part));
}

void tst_Console::recentParameterFiles()
{
    ConsoleRig rig;
    ParameterFiles &files = rig.console.files();
    QTemporaryDir dir;
    // Builds the context menu anew, as a right click would, and copies out what the test needs,
    // since the menu and its submenu are gone when the lambda returns. The tool tips hold the full
    // paths.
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
    // Two files more than the list can hold are saved, so the two oldest must drop out. prepend
    // keeps saved in the order expected of the list, newest first.
    for (int i = 0; i < ParameterFiles::kRecentFiles + 2; ++i) {
        saved.prepend(dir.filePath(QStringLiteral("p%1.json").arg(i)));
        QVERIFY(files.saveTo(saved.first()));
    }
    QVERIFY(files.loadFrom(saved[3]));
    QStringList expected = saved.first(ParameterFiles::kRecentFiles);
    // The file loaded moves from index 3 to the front instead of being listed twice. This needs a
    // list of at least four entries.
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
    // The menu is kept in a variable this time, as the submenu and its actions must live until the
    // entry has been triggered.
    std::unique_ptr<QMenu> menu = rig.console.actions().contextMenu();
    menu->findChild<QMenu *>(QStringLiteral("recentFilesMenu"))->actions().at(1)->trigger();
    // Entry 1 was saved while Text1 still had its start text, so loading it puts 1.8 back in place
    // of 2.2 and moves that file to the front.
    QCOMPARE(rig.ui.Text1->text(), QStringLiteral("1.8"));
    QCOMPARE(files.recentFiles().first(), expected.at(1));
}

void tst_Console::indicatorsTellTheirState()
{
    ConsoleRig rig;
    const Ui::Monitorfrm &ui = rig.ui;
    const auto list = [](const char *a, const char *b, const char *c, const char *d) {
        return QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c),
                           QString::fromUtf8(d)};
    };
    const auto states = [&] {
        // Listed by pairs: Command19 reads Shape1 and Shape2, and Command36 reads Shape4 and
        // Shape3.
        return QStringList{ui.Shape1->accessibleDescription(), ui.Shape2->accessibleDescription(),
                           ui.Shape4->accessibleDescription(), ui.Shape3->accessibleDescription()};
    };
    QCOMPARE(ui.Shape1->accessibleName(), QStringLiteral("IN3 输入"));
    QCOMPARE(ui.Shape3->accessibleName(), QStringLiteral("I2 输入"));
    QCOMPARE(states(), QStringList(4, QStringLiteral("未读取")));

    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command19")); // the request: the pair is a state now
    QCOMPARE(rig.wire().size(), 10);
    // The click alone turns the pair from unread to inactive, before an answer is there; the other
    // pair stays unread.
    QCOMPARE(states(), list("无效", "无效", "未读取", "未读取"));
    rig.pty.write(QByteArray::fromHex("ffef01000c080f")); // IN3 active
    // The answer passes through the terminal and the event loop, so this check is repeated until
    // it holds, unlike the ones right after a click.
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
    // Widgets need a QApplication before the first of them is made. The fonts are installed after
    // it and ahead of the tests, so that every window is laid out with them.
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Console t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_console.moc"
