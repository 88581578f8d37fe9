// SPDX-License-Identifier: MIT
// The Windows console on a real COM port: the window runs in this program under Wine, the
// virtual board on a pseudo-terminal that the Wine prefix maps to COM<PELX_WINE_COM> (see
// wineboard.h and scripts/test-windows.sh). Every command goes out through the Windows serial
// line and the board's answers come back through it, decoded into colours, fields and the log.

#include "console.h"
#include "formbinding.h"
#include "look.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "porthelp.h"
#include "receivelog.h"
#include "replytext.h"
#include "serialline.h"
#include "wineboard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <initializer_list>

using namespace pelx;

namespace {

// Upper bound in milliseconds for one wait. The QTRY macros poll and go on as soon as their
// condition holds, so a passing run does not spend the full ten seconds.
constexpr int kWaitMs = 10000;

// Whether the board's state holds every "key=value" of `expected`.
bool holds(WineBoard &board, const QStringList &expected)
{
    // Read once, so that every pair is judged against the same snapshot of a board that may still
    // be moving.
    const QMap<QString, QString> s = board.state();
    // An empty `expected` gives true, as all_of does on an empty range.
    return std::all_of(expected.cbegin(), expected.cend(), [&](const QString &e) {
        // Splits at the first '=': "position=800" compares the value stored under "position" with
        // "800". A key the board does not report reads as an empty string and so fails against any
        // non-empty value.
        return s.value(e.section(u'=', 0, 0)) == e.section(u'=', 1);
    });
}

// A virtual board and a console joined by the port. The order of the members matters: `window`
// refers into `console`, and `ui` and `hints` are built from `window`. Destruction runs the other
// way, so the spy goes before the window it watches and the board goes last.
struct Bench
{
    WineBoard board;
    Console console;
    Monitorfrm &window = console.window();
    const Ui::Monitorfrm ui = BindForm(window);
    QSignalSpy hints{&window, &Monitorfrm::hintShown};

    // Types the board's COM port number and clicks "连 接"; true when the port is open.
    bool connect()
    {
        ui.Text2->setText(QString::number(WineBoard::comNumber()));
        ui.Command1->click();
        // Read straight after the click with no wait, so the port has to be open by the time the
        // click handler returns.
        return window.comm().PortOpen();
    }
    void click(const char *button)
    {
        // The name must be that of an existing QPushButton, since the result of the lookup is used
        // unchecked. click() does nothing on a disabled button.
        window.findChild<QPushButton *>(QLatin1String(button))->click();
    }
    void setField(const char *name, const QString &text)
    {
        QWidget *w = window.findChild<QWidget *>(QLatin1String(name));
        // A combo box takes typed text through its edit field, so "反向" goes in as if written
        // there; any other control named here must be a QLineEdit.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setEditText(text);
        else
            qobject_cast<QLineEdit *>(w)->setText(text);
    }
    QString field(const char *name) const
    {
        QWidget *w = window.findChild<QWidget *>(QLatin1String(name));
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        return qobject_cast<QLineEdit *>(w)->text();
    }
    QString log() const { return ui.Text16->text(); }
    // A hint carries the control it points at as argument 0 and its text as argument 1.
    QString lastHint() const { return hints.isEmpty() ? QString() : hints.last().at(1).toString(); }
};

} // namespace

// Qt Test runs the slots in the order declared here, initTestCase first. Except for the table
// test, which keeps one Bench across its rows, each test that talks to the board starts and stops
// its own.
class tst_WineLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void portListNamesTheBoardsPort();
    void everyCommandRoundTrip_data();
    void everyCommandRoundTrip();
    void parametersReadBackAndIdMoves();
    void inputsPaintIndicators();
    void firstReplyGlitchIsRepaired();
    void vanishedBoardIsOneLostPortAndReconnects();
    void missingPortIsRefused();
};

void tst_WineLine::initTestCase()
{
    // A skip inside initTestCase skips all the tests of the class, so none of them tries to start
    // a board that is not there.
    if (!WineBoard::available())
        QSKIP("run by scripts/test-windows.sh, which provides the board behind a COM port");
}

void tst_WineLine::portListNamesTheBoardsPort()
{
    // Wine enters its mapped ports in the registry as Windows does its drivers' ports.
    const QString com = QStringLiteral("COM%1").arg(WineBoard::comNumber());
    const QList<PortListing> ports = AvailablePorts();
    QStringList names;
    for (const PortListing &p : ports)
        names << p.portName;
    QVERIFY2(names.contains(com), qPrintable(names.join(u' ')));
    // `names` was filled in the order of `ports`, so an index into one is valid for the other.
    const PortListing &listed = ports[names.indexOf(com)];
    QCOMPARE(listed.systemLocation, QStringLiteral("\\\\.\\") + com);
    // An empty environment keeps variables of the machine running the test out of the help text.
    QVERIFY(PortHelpText(ports, QProcessEnvironment())
                .contains(QStringLiteral("%1 → %2").arg(WineBoard::comNumber()).arg(com)));
}

void tst_WineLine::everyCommandRoundTrip_data()
{
    // The rows build on each other and must keep their order: the runs take the axis from 0 to
    // 800, then to 1200, then to -400.
    QTest::addColumn<QStringList>("fields"); // field=text typed before the click
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reply");      // what the console logs of the board's answer
    QTest::addColumn<QStringList>("state");  // what the board holds afterwards

    const auto row = [](const char *name, std::initializer_list<const char *> fields,
                        const char *button, const QString &reply,
                        std::initializer_list<const char *> state) {
        // The name goes through "%s" because addRow reads its first argument as a printf format.
        // An empty `reply` means that the row expects no particular answer, only that the log
        // changes.
        QTest::addRow("%s", name) << list(fields) << QString::fromLatin1(button) << reply
                                  << list(state);
    };
    // First, with the factory modes and speeds: the axis is at 0, its limit switches at 1200
    // and -400.
    row("run the set distance", {"Text6=800"}, "Command6", {},
        {"position=800", "moving=0", "reached=1"});
    row("forward until IN3", {}, "Command22", {}, {"position=1200", "moving=0", "in3=on"});
    row("reverse until IN4", {}, "Command23", {}, {"position=-400", "moving=0", "in4=on"});
    row("ask whether the run reached its target", {}, "Command32",
        replyText({0xFF, 0xEF, 1, 3, 0x02, 1, 0, 0, 0}), {"reached=1"});
    row("stop", {}, "Command7", {}, {"moving=0"});
    // The angle travels in hundredths of a degree: 0.9 becomes 90, the subdivision 16 standing
    // before it in the frame.
    row("step angle and subdivision", {"Text1=0.9", "Text3=16"}, "Command16",
        replyText({0xFF, 0xEF, 1, 3, 0x01, 16, 0, 90, 0}), {"angle_code=90", "subdivision=16"});
    row("direction and start frequency", {"Combo5=反向", "Text10=120"},
        "Command26", replyText({0xFF, 0xEF, 1, 3, 0x04, 0, 120, 0, 0}),
        {"direction=0", "start_frequency=120"});
    // The speed is sent low byte first: 300 is 0x012C, hence 0x2C and then 1.
    row("ramp and speed", {"Text11=35", "Text7=300"}, "Command15",
        replyText({0xFF, 0xEF, 1, 3, 0x05, 35, 0, 0x2C, 1}), {"ramp_frequency=35", "speed=300"});
    // 70000 is 0x011170, which does not fit in 16 bits, so the third byte has to carry its 1:
    // 0x70, 0x11, 0x01.
    row("distance, 24 bits", {"Text6=70000"}, "Command8",
        replyText({0xFF, 0xEF, 1, 3, 0x03, 0x70, 0x11, 0x01, 0}), {"distance=70000"});
    row("homing", {"Text12=1"}, "Command27", replyText({0xFF, 0xEF, 1, 3, 0x0C, 0, 1, 0, 0}),
        {"homing=1"});
    row("run mode", {"Text13=3"}, "Command29", replyText({0xFF, 0xEF, 1, 3, 0x0A, 3, 0, 0, 0}),
        {"run_mode=3"});
    row("stop mode", {"Text14=2"}, "Command28", replyText({0xFF, 0xEF, 1, 3, 0x0B, 2, 0, 0, 0}),
        {"stop_mode=2"});
    row("trigger mode", {"Text15=1"}, "Command30",
        replyText({0xFF, 0xEF, 1, 3, 0x0D, 1, 0, 0, 0}), {"trigger_mode=1"});
    // The function number is passed in rather than derived from the value, as the pairs are not
    // ordered alike: the LED has 0 for off and 1 for on, while OC1 has 2 for on and 3 for off.
    const auto io = [](int function, int value) {
        return replyText({0xFF, 0xEF, 1, 0, 0x0C, function, value, 0, 0});
    };
    row("LED on", {}, "Command11", io(1, 1), {"led=on"});
    row("LED off", {}, "Command10", io(0, 0), {"led=off"});
    row("OC1 on", {}, "Command9", io(2, 1), {"oc1=on"});
    row("OC1 off", {}, "Command12", io(3, 0), {"oc1=off"});
    row("OC2 on", {}, "Command13", io(4, 1), {"oc2=on"});
    row("OC2 off", {}, "Command14", io(5, 0), {"oc2=off"});
    row("OC3 on", {}, "Command17", io(6, 1), {"oc3=on"});
    row("OC3 off", {}, "Command18", io(7, 0), {"oc3=off"});
}

// One board for the whole table, as an engineer clicks through the window on one connection.
void tst_WineLine::everyCommandRoundTrip()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, button);
    QFETCH(QString, reply);
    QFETCH(QStringList, state);
    // Qt Test calls this slot once per row, so the bench is static to keep the connection and the
    // board's state from one row to the next.
    static Bench *b = nullptr;
    if (!b) {
        b = new Bench;
        QVERIFY(b->board.start());
        // Set before the first run, since the rows that run forward and in reverse end at exactly
        // these positions.
        QCOMPARE(b->board.control(QStringLiteral("limits 1200 -400")).left(2),
                 QStringLiteral("ok"));
        QVERIFY2(b->connect(), qPrintable(b->lastHint()));
        // A port that Plug and Play does not know (Wine maps it) gets the time for a device
        // whose delivery cannot be learned.
        QCOMPARE(b->window.comm().quietTime().ms, kFallbackQuietMs);
        QCOMPARE(b->window.comm().quietTime().rule, QuietRule::FallbackUnlearnt);
    }
    // If the setup failed in the first row, or the port was lost since, the later rows stop here
    // instead of waiting for answers.
    QVERIFY(b->window.comm().PortOpen());
    for (const QString &f : fields)
        b->setField(qPrintable(f.section(u'=', 0, 0)), f.section(u'=', 1));
    // The run uses the distance the board already holds, so 800 is sent first and its answer
    // awaited: 0x0320, as 0x20 and 3.
    if (button == u"Command6") { // the distance first, then the run
        b->click("Command8");
        QTRY_VERIFY_WITH_TIMEOUT(b->log().endsWith(replyText({0xFF, 0xEF, 1, 3, 3, 0x20, 3, 0, 0})),
                                 kWaitMs);
    }
    // Taken after the distance has been acknowledged, so that its log entry cannot pass for the
    // effect of the run.
    const QString before = b->log();
    b->click(qPrintable(button));
    if (!reply.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(b->log().endsWith(reply), qPrintable(b->log().right(60)),
                                  kWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(b->log() != before, kWaitMs);
    // The spy lives as long as the bench, so a hint raised in one row also fails the rows after
    // it.
    QVERIFY2(b->hints.isEmpty(), qPrintable(b->lastHint()));
    // Polled, because the log can change while the axis is still on its way to the expected
    // position.
    QTRY_VERIFY_WITH_TIMEOUT(holds(b->board, state), kWaitMs);
    // Ends the shared bench, so this tag has to name the last row; a row added after it would
    // build a second bench that nothing deletes.
    if (qstrcmp(QTest::currentDataTag(), "OC3 off") == 0) {
        QVERIFY(b->board.stop());
        delete b;
        b = nullptr;
    }
}

void tst_WineLine::parametersReadBackAndIdMoves()
{
    Bench b;
    QVERIFY(b.board.start());
    QVERIFY(b.connect());
    b.setField("Text3", QStringLiteral("32"));
    b.setField("Text7", QStringLiteral("450"));
    b.click("Command16");
    // The test leaves the step angle alone: 180 is the 1.8 degrees the form starts with.
    QTRY_VERIFY_WITH_TIMEOUT(b.log().endsWith(replyText({0xFF, 0xEF, 1, 3, 1, 32, 0, 180, 0})),
                             kWaitMs);
    b.click("Command15");
    // Only the start of the answer is matched here; the speed it set is checked in the board's own
    // state below.
    QTRY_VERIFY_WITH_TIMEOUT(b.log().contains(QStringLiteral("FF EF 1 3 5 ")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(holds(b.board, list({"subdivision=32", "speed=450"})), kWaitMs);

    // Save turns green on its acknowledgement.
    b.click("Command34");
    // Looked at before the test waits for anything, to catch the colour between the command and
    // its acknowledgement.
    QCOMPARE(look::FaceColour(b.ui.Command34), look::kRed);
    QTRY_COMPARE_WITH_TIMEOUT(look::FaceColour(b.ui.Command34), look::kGreen, kWaitMs);

    // The parameter block, taken whole off the line, refills the fields.
    b.setField("Text3", QStringLiteral("8"));
    // Both fields now differ from what the board holds, so 32 and 450 can only come back through
    // the read.
    b.setField("Text7", QStringLiteral("200"));
    b.click("Command35");
    QTRY_COMPARE_WITH_TIMEOUT(b.field("Text3"), QStringLiteral("32"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.field("Text7"), QStringLiteral("450"), kWaitMs);
    QCOMPARE(b.window.comm().RThreshold(), 7);

    // A new ID, then reading it moves the console to it.
    b.ui.Text9->setText(QStringLiteral("7"));
    b.click("Command24");
    QTRY_VERIFY_WITH_TIMEOUT(b.log().endsWith(replyText({0xFF, 0xEF, 0xBD, 7, 0, 0, 0, 0, 0})),
                             kWaitMs);
    // The old ID is typed back, so the 7 expected below must come from the board, which has to
    // answer although the field does not match its ID.
    b.ui.Text9->setText(QStringLiteral("1"));
    b.click("Command25");
    QTRY_COMPARE_WITH_TIMEOUT(b.ui.Text9->text(), QStringLiteral("7"), kWaitMs);
    QVERIFY(b.board.stop());
}

void tst_WineLine::inputsPaintIndicators()
{
    Bench b;
    QVERIFY(b.board.start());
    // The inputs are switched on before the console connects, so it has to ask for them to learn
    // their state.
    QCOMPARE(b.board.control(QStringLiteral("in3 on")).left(2), QStringLiteral("ok"));
    QCOMPARE(b.board.control(QStringLiteral("i2 on")).left(2), QStringLiteral("ok"));
    QVERIFY(b.connect());
    const Ui::Monitorfrm &ui = b.ui;
    // Green is neither of the colours expected for an answered input, so an indicator that is
    // still green has not been painted.
    for (QFrame *s : {ui.Shape1, ui.Shape2, ui.Shape3, ui.Shape4})
        look::SetFill(s, look::kGreen);
    b.click("Command19");
    QTRY_COMPARE_WITH_TIMEOUT(look::Fill(ui.Shape1), look::kRed, kWaitMs);
    QCOMPARE(look::Fill(ui.Shape2), look::kWhite);
    // Command19 covers the first two indicators only; the third stays untouched until Command36
    // asks for the other pair.
    QCOMPARE(look::Fill(ui.Shape3), look::kGreen);
    b.click("Command36");
    QTRY_COMPARE_WITH_TIMEOUT(look::Fill(ui.Shape3), look::kRed, kWaitMs); // I2
    QCOMPARE(look::Fill(ui.Shape4), look::kWhite);                         // I1
    QVERIFY(b.board.stop());
}

void tst_WineLine::firstReplyGlitchIsRepaired()
{
    Bench b;
    QVERIFY(b.board.start({QStringLiteral("--first-ff"), QStringLiteral("--id"),
                           QStringLiteral("5")}));
    QVERIFY(b.connect());
    b.click("Command25");
    QTRY_COMPARE_WITH_TIMEOUT(b.ui.Text9->text(), QStringLiteral("5"), kWaitMs);
    // Compared whole rather than by its end, so that no stray byte or extra entry from the damaged
    // first reply can remain in the log.
    QCOMPARE(b.log(), replyText({0xFF, 0xEF, 0xBE, 5, 0, 0, 0, 0, 0}));
    QCOMPARE(b.window.flagJ(), 1);
    // A second command shows that the answers after the repaired one are still understood, now
    // with ID 5 in the field.
    b.click("Command8");
    QTRY_COMPARE_WITH_TIMEOUT(look::FaceColour(b.ui.Command8), look::kGreen, kWaitMs);
    QVERIFY(b.board.stop());
}

void tst_WineLine::vanishedBoardIsOneLostPortAndReconnects()
{
    Bench b;
    QVERIFY(b.board.start({QStringLiteral("--id"), QStringLiteral("3")}));
    QVERIFY(b.connect());
    b.click("Command25");
    QTRY_COMPARE_WITH_TIMEOUT(b.ui.Text9->text(), QStringLiteral("3"), kWaitMs);

    QSignalSpy lost(&b.window.comm(), &MSComm::portLost);
    QVERIFY(b.board.stop());
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
    QVERIFY(!b.window.comm().PortOpen());
    QVERIFY2(b.lastHint().contains(QStringLiteral("已断开")),
             qPrintable(b.lastHint()));
    QCOMPARE(b.hints.last().at(0).value<QWidget *>(), b.ui.Command1);
    const qsizetype hints = b.hints.size();

    QVERIFY(b.board.start({QStringLiteral("--id"), QStringLiteral("4")}));
    // The closed port stayed quiet while the board was away: no second report of the loss.
    QCOMPARE(lost.size(), 1);
    QCOMPARE(b.hints.size(), hints);
    QVERIFY2(b.connect(), qPrintable(b.lastHint()));
    b.click("Command25");
    QTRY_COMPARE_WITH_TIMEOUT(b.ui.Text9->text(), QStringLiteral("4"), kWaitMs);
    QVERIFY(b.board.stop());
}

void tst_WineLine::missingPortIsRefused()
{
    // A number with no COM port behind it: refused with the system's reason, nothing hangs.
    Bench b;
    b.ui.Text2->setText(QStringLiteral("250"));
    b.ui.Command1->click();
    QVERIFY(!b.window.comm().PortOpen());
    QVERIFY2(b.lastHint().contains(QStringLiteral("COM250")), qPrintable(b.lastHint()));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Needs the application object above, and comes before the tests create their windows.
    look::InstallChineseFonts();
    tst_WineLine t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_wineline.moc"
