// SPDX-License-Identifier: MIT
// The help card and the About box (helpcards.h).

#include "consolerig.h"
#include "look.h"
#include "startfolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>

using namespace pelx;

// Opens the two help boxes through a real console and checks their text against its source, so a
// changed shortcut, action name or folder that the text no longer matches fails here. One test
// works on a connected line, because it ends by reading the bytes a key press sends; the other
// needs no port.
class tst_HelpCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpCardTellsEveryShortcut();
    void aboutTellsVersionLicenceAndFiles();
};

void tst_HelpCards::helpCardTellsEveryShortcut()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    // Shortcuts fire only in the active window, so this must come before the F1 key press.
    QVERIFY(showActive(rig.window));
    QTest::keyClick(rig.ui.Text1, Qt::Key_F1);
    QMessageBox &card = rig.console.cards().helpCard();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(!card.isModal()); // the console stays usable beside it
    const QString text = card.text();
    const WindowActions &x = rig.console.actions();
    for (const QAction *a : {x.stopAction(), x.traceAction(), x.saveParametersAction(),
                             x.loadParametersAction(), x.helpAction()}) {
        // The expected keys and names are read from the live actions; the native form is compared
        // because that is what the operator reads.
        QVERIFY2(text.contains(a->shortcut().toString(QKeySequence::NativeText)),
                 qPrintable(a->shortcut().toString()));
        // The card names an action without the ellipsis its menu text may carry.
        QVERIFY2(text.contains(QString(a->text()).remove(u'…')), qPrintable(a->text()));
    }
    for (const char *about : {"提示", "板卡没有应答", "红色表示输入有效", "串口号"})
        QVERIFY2(text.contains(QString::fromUtf8(about)), about);
    // Esc stops the motor from the card too.
    QApplication::setActiveWindow(&card);
    // The key goes to the card, not the console window, so the stop frame on the wire shows that
    // the card handles Esc itself.
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QTest::keyClick(&card, Qt::Key_Escape);
    QCOMPARE(rig.wire().toHex(' '), kStopFrame);
}

void tst_HelpCards::aboutTellsVersionLicenceAndFiles()
{
    Console console;
    Monitorfrm &w = console.window();
    QVERIFY(showActive(w));
    console.actions().aboutAction()->trigger();
    QMessageBox &box = console.cards().aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString text = box.text();
    // Paths are compared in escaped form: a folder "a&b" must stand in the box as "a&amp;b".
    for (const QString &part : {QStringLiteral("版本 1.00"), QStringLiteral("MIT"),
                                QDir::toNativeSeparators(QDir::tempPath()).toHtmlEscaped(),
                                QStringLiteral("pelx-receivelog-"), QStringLiteral("pelx-trace-"),
                                QStringLiteral("PELX-RS485上位机调试软件"),
                                // Where the dialogs start, and that the parameter files' then
                                // start where the last one was.
                                QDir::toNativeSeparators(DialogStartFolder()).toHtmlEscaped(),
                                QStringLiteral("上次使用的文件夹")})
        QVERIFY2(text.contains(part), qPrintable(part));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Runs between creating the application and the first window, which is why main is written
    // out.
    look::InstallChineseFonts();
    tst_HelpCards t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_helpcards.moc"
