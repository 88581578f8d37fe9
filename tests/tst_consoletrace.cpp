// SPDX-License-Identifier: MIT
// The traffic trace of the window (consoletrace.h): what it records of a session, and the trace
// window beside the console.

#include "consolerig.h"
#include "look.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace pelx;

class tst_ConsoleTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traceRecordsTheSession();
    void traceWindow();
    void traceSaveDialogIsReadOnly();
    void traceOpensBesideTheConsole();
    void besideRect_data();
    void besideRect();
    void escStopsFromTheTraceWindow();
};

void tst_ConsoleTrace::traceRecordsTheSession()
{
    ConsoleRig rig;
    TraceModel &trace = rig.console.trace().model();
    rig.click(QStringLiteral("Command6")); // before connecting: stopped, and why
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.wire().size(), 10);
    rig.pty.write(QByteArray::fromHex("ffffef01030300")); // the first chunk, with a stray FF
    QTRY_COMPARE(trace.lineCount(), 4);
    rig.setText(QStringLiteral("Text9"), QStringLiteral("300"));
    rig.click(QStringLiteral("Command8"));
    QCOMPARE(trace.lineCount(), 5);

    trace.publish();
    const auto row = [&](int r) {
        QStringList c = TraceModel::columns(trace.line(r));
        c.removeFirst(); // the time of day
        c.removeFirst(); // the interval
        return c.join(u'|');
    };
    QCOMPARE(row(0),
             QStringLiteral("未发送||“运 行”串口未连接，未发送。请先输入串口号并点击“连 接”。"));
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

void tst_ConsoleTrace::traceWindow()
{
    // Not connected: every click is a stopped action, and no frame waits for an answer.
    ConsoleRig rig;
    ConsoleTrace &traced = rig.console.trace();
    TraceModel &trace = traced.model();
    rig.click(QStringLiteral("Command6"));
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
    QSignalSpy inserted(&trace, &QAbstractItemModel::rowsInserted);
    rig.click(QStringLiteral("Command7"));
    QVERIFY(!inserted.wait(3 * TraceModel::kPublishMs));
    QCOMPARE(trace.rowCount(), 2);
    QCOMPARE(trace.lineCount(), 3);
    tw.setPaused(false);
    QCOMPARE(trace.rowCount(), 3);

    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("missing/trace.txt"));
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
void tst_ConsoleTrace::traceSaveDialogIsReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    Console console;
    TraceWindow &tw = console.trace().traceWindow();
    tw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tw));
    bool seen = false, readOnly = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start(20);
    tw.save(false);
    QVERIFY(seen);
    QVERIFY(readOnly);
    QVERIFY(QFileInfo::exists(path)); // a read-only dialog still saves
}

void tst_ConsoleTrace::traceOpensBesideTheConsole()
{
    Console root;
    Monitorfrm &w = root.window();
    QVERIFY(showActive(w));
    const QRect screen = w.screen()->availableGeometry();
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
    QVERIFY2(header->sectionViewportPosition(TraceModel::Meaning) <
                 tw.view()->viewport()->width() - 150,
             qPrintable(QString::number(header->sectionViewportPosition(TraceModel::Meaning))));
    // A longer status line (paused, a saved file's path) does not widen it over the console.
    const int width = tw.width();
    tw.setPaused(true);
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

void tst_ConsoleTrace::besideRect_data()
{
    QTest::addColumn<QRect>("console");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("expected");
    const QRect fullHd(0, 0, 1920, 1080);
    // The console centred on 1920 x 1080: 548 pixels free on each side.
    const QRect centred(548, 217, 825, 647);
    QTest::addRow("fits right") << centred << fullHd << QSize(500, 400)
                                << QRect(1373, 217, 500, 400);
    QTest::addRow("too wide for either side: cut to the larger room")
        << centred << fullHd << QSize(980, 520) << QRect(0, 217, 548, 520);
    QTest::addRow("console at the right edge: left")
        << QRect(1095, 100, 825, 647) << fullHd << QSize(980, 520) << QRect(115, 100, 980, 520);
    QTest::addRow("console wide on the top: below")
        << QRect(0, 0, 1900, 500) << fullHd << QSize(980, 520) << QRect(0, 500, 980, 520);
    QTest::addRow("kept on the screen's height")
        << QRect(0, 700, 825, 380) << fullHd << QSize(600, 520) << QRect(825, 560, 600, 520);
    QTest::addRow("second screen, to the left of the first")
        << QRect(-1372, 217, 825, 647) << QRect(-1920, 0, 1920, 1080) << QSize(500, 400)
        << QRect(-547, 217, 500, 400);
    QTest::addRow("no room anywhere: the least size, on the screen")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 820, 620) << QSize(980, 520)
        << QRect(0, 420, 820, 200);
}

void tst_ConsoleTrace::besideRect()
{
    QFETCH(QRect, console);
    QFETCH(QRect, screen);
    QFETCH(QSize, wanted);
    QFETCH(QRect, expected);
    const QRect r = BesideRect(console, screen, wanted, QSize(360, 200));
    QCOMPARE(r, expected);
}

void tst_ConsoleTrace::escStopsFromTheTraceWindow()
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
    QTest::keyClick(tw.view(), Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    auto *pause = tw.findChild<QPushButton *>(QStringLiteral("tracePause"));
    pause->setFocus();
    QTest::keyClick(pause, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
    QVERIFY(tw.isVisible()); // Esc stops the motor; it does not close the trace
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_ConsoleTrace t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_consoletrace.moc"
