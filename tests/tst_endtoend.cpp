// SPDX-License-Identifier: MIT
// The console and the virtual board together: the window runs in this process, the board as a
// separate pelx-board-sim process on a link in a temporary directory, and the test clicks the
// real buttons. What the board received is read back through its control channel ("state"),
// what the console made of the answers from the window's colours, fields and log.

#include "boardprocess.h"
#include "console.h"
#include "formbinding.h"
#include "look.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "receivelog.h"
#include "replytext.h"
#include "waituntil.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>

using namespace pelx;

namespace {

using namespace std::chrono_literals;
using pelx::test::waitUntil;

// QCOMPARE and QVERIFY once the condition holds or the wait has run out.
#define WAIT_COMPARE(actual, expected)                                                             \
    do {                                                                                           \
        waitUntil([&] { return (actual) == (expected); });                                         \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
#define WAIT_VERIFY(condition)                                                                     \
    do {                                                                                           \
        waitUntil([&] { return static_cast<bool>(condition); });                                   \
        QVERIFY(condition);                                                                        \
    } while (false)

// The console window with a board behind port 1 (PELX_COM1 names the board's link).
struct Bench
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    const QString stateFile = dir.filePath(QStringLiteral("board-state.txt"));
    BoardProcess board;
    Console console;
    Monitorfrm &window = console.window();
    const Ui::Monitorfrm ui = BindForm(window);
    QSignalSpy hints{&window, &Monitorfrm::hintShown};

    Bench() { qputenv("PELX_COM1", link.toLocal8Bit()); }
    ~Bench()
    {
        board.stop();
        qunsetenv("PELX_COM1");
    }

    // Types port 1 and clicks "连 接"; true when the port is open.
    bool connect()
    {
        ui.Text2->setText(QStringLiteral("1"));
        ui.Command1->click();
        return window.comm().PortOpen();
    }

    void click(const QString &button) { window.findChild<QPushButton *>(button)->click(); }

    void setField(const QString &name, const QString &text)
    {
        QWidget *w = window.findChild<QWidget *>(name);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setEditText(text);
        else
            qobject_cast<QLineEdit *>(w)->setText(text);
    }

    QString field(const QString &name) const
    {
        QWidget *w = window.findChild<QWidget *>(name);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        return qobject_cast<QLineEdit *>(w)->text();
    }

    QString log() const { return ui.Text16->text(); }

    // Waits until the board's state holds every expectation: "key=value" for equal,
    // "key!=value" for different. On failure *last holds the last state seen.
    bool waitState(const QStringList &expected, QString *last = nullptr)
    {
        return waitUntil(
            [&] {
                const QMap<QString, QString> s = board.state();
                if (last) {
                    QStringList pairs;
                    for (auto it = s.cbegin(); it != s.cend(); ++it)
                        pairs << it.key() + u'=' + it.value();
                    *last = pairs.join(u' ');
                }
                return std::all_of(expected.cbegin(), expected.cend(), [&](const QString &e) {
                    const bool differ = e.contains(QLatin1String("!="));
                    const QStringList kv =
                        e.split(differ ? QStringLiteral("!=") : QStringLiteral("="));
                    return s.contains(kv[0]) && (s.value(kv[0]) == kv[1]) != differ;
                });
            },
            pelx::test::kDefaultWait, 10ms);
    }

    // Waits until the log ends with `tail`.
    bool waitLogEnds(const QString &tail)
    {
        return waitUntil([&] { return log().endsWith(tail); }, 2000ms);
    }
};

// CPU time this process has used so far, user and system, in microseconds.
qint64 cpuMicroseconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1'000'000LL + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
}

// Every parameter and mode field with a value other than its start value, and where the board
// keeps it.
struct FieldValue
{
    const char *field;
    const char *text;     // typed into the field
    const char *key;      // the board's state key
    const char *stored;   // what the board holds after the send
    const char *fallback; // another value, typed before reading back
};

const FieldValue kParameterFields[] = {
    {"Text1", "0.9", "angle_code", "90", "1.8"},
    {"Text3", "16", "subdivision", "16", "8"},
    {"Text10", "120", "start_frequency", "120", "50"},
    {"Combo5", "反向", "direction", "0", "正向"},
    {"Text11", "35", "ramp_frequency", "35", "20"},
    {"Text7", "300", "speed", "300", "200"},
    {"Text6", "40000", "distance", "40000", "1600"},
    {"Text12", "1", "homing", "1", "0"},
    {"Text13", "3", "run_mode", "3", "0"},
    {"Text14", "2", "stop_mode", "2", "1"},
    {"Text15", "1", "trigger_mode", "1", "0"},
};

// The send buttons of those fields, each with the reply the board gives with the values above
// (ID 1) so that the test can wait for it before the next click: replies that pile up in the
// port's buffer would reach the console as one chunk, of which only the first is decoded.
struct SendButton
{
    const char *button;
    QString reply;
};

QList<SendButton> sendButtons()
{
    return {
        {"Command16", replyText({0xFF, 0xEF, 1, 3, 0x01, 16, 0, 90, 0})},
        {"Command26", replyText({0xFF, 0xEF, 1, 3, 0x04, 0, 120, 0, 0})},
        {"Command15", replyText({0xFF, 0xEF, 1, 3, 0x05, 35, 0, 0x2C, 1})},
        {"Command8", replyText({0xFF, 0xEF, 1, 3, 0x03, 0x40, 0x9C, 0, 0})},
        {"Command27", replyText({0xFF, 0xEF, 1, 3, 0x0C, 0, 1, 0, 0})},
        {"Command29", replyText({0xFF, 0xEF, 1, 3, 0x0A, 3, 0, 0, 0})},
        {"Command28", replyText({0xFF, 0xEF, 1, 3, 0x0B, 2, 0, 0, 0})},
        {"Command30", replyText({0xFF, 0xEF, 1, 3, 0x0D, 1, 0, 0, 0})},
    };
}

} // namespace

class tst_EndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesReachTheBoard_data();
    void framesReachTheBoard();
    void acknowledgementsTurnButtonsGreen_data();
    void acknowledgementsTurnButtonsGreen();
    void inputReadsPaintIndicators_data();
    void inputReadsPaintIndicators();
    void parametersSurviveSaveRestartAndReadBack_data();
    void parametersSurviveSaveRestartAndReadBack();
    void setIdThenReadIdMovesTheConsole();
    void firstReplyGlitchIsRepaired();
    void vanishedPortSoak();
};

void tst_EndToEnd::framesReachTheBoard_data()
{
    QTest::addColumn<QStringList>("setup");    // control commands before the clicks
    QTest::addColumn<QStringList>("fields");   // field=text typed before the clicks
    QTest::addColumn<QStringList>("clicks");   // buttons clicked in order, without waiting
    QTest::addColumn<QStringList>("expected"); // board state afterwards

    QTest::addRow("step angle and subdivision")
        << list({}) << list({"Text1=0.9", "Text3=16"}) << list({"Command16"})
        << list({"angle_code=90", "subdivision=16"});
    QTest::addRow("direction and start frequency")
        << list({}) << list({"Combo5=反向", "Text10=120"}) << list({"Command26"})
        << list({"direction=0", "start_frequency=120"});
    QTest::addRow("ramp and speed")
        << list({}) << list({"Text11=35", "Text7=300"}) << list({"Command15"})
        << list({"ramp_frequency=35", "speed=300"});
    QTest::addRow("distance, 24 bits")
        << list({}) << list({"Text6=70000"}) << list({"Command8"}) << list({"distance=70000"});
    QTest::addRow("homing") << list({}) << list({"Text12=1"}) << list({"Command27"})
                            << list({"homing=1"});
    QTest::addRow("run mode") << list({}) << list({"Text13=4"}) << list({"Command29"})
                              << list({"run_mode=4"});
    QTest::addRow("stop mode") << list({}) << list({"Text14=2"}) << list({"Command28"})
                               << list({"stop_mode=2"});
    QTest::addRow("trigger mode") << list({}) << list({"Text15=1"}) << list({"Command30"})
                                  << list({"trigger_mode=1"});
    QTest::addRow("LED on") << list({}) << list({}) << list({"Command11"}) << list({"led=on"});
    QTest::addRow("LED on, off") << list({}) << list({}) << list({"Command11", "Command10"})
                                 << list({"led=off"});
    QTest::addRow("OC1 on") << list({}) << list({}) << list({"Command9"})
                            << list({"oc1=on", "oc2=off", "oc3=off"});
    QTest::addRow("OC1 on, off") << list({}) << list({}) << list({"Command9", "Command12"})
                                 << list({"oc1=off"});
    QTest::addRow("OC2 on") << list({}) << list({}) << list({"Command13"})
                            << list({"oc1=off", "oc2=on", "oc3=off"});
    QTest::addRow("OC2 on, off") << list({}) << list({}) << list({"Command13", "Command14"})
                                 << list({"oc2=off"});
    QTest::addRow("OC3 on") << list({}) << list({}) << list({"Command17"})
                            << list({"oc1=off", "oc2=off", "oc3=on"});
    QTest::addRow("OC3 on, off") << list({}) << list({}) << list({"Command17", "Command18"})
                                 << list({"oc3=off"});
    // The factory values move the axis at 5333 pulses/s.
    QTest::addRow("run the set distance")
        << list({}) << list({"Text6=800"}) << list({"Command8", "Command6"})
        << list({"position=800", "moving=0", "reached=1"});
    QTest::addRow("run in the set direction") << list({}) << list({"Text6=800", "Combo5=反向"})
                                              << list({"Command8", "Command26", "Command6"})
                                              << list({"position=-800", "moving=0", "reached=1"});
    QTest::addRow("forward until IN3")
        << list({"limits 400 -400"}) << list({}) << list({"Command22"})
        << list({"position=400", "moving=0", "reached=1", "in3=on"});
    QTest::addRow("reverse until IN4")
        << list({"limits 400 -400"}) << list({}) << list({"Command23"})
        << list({"position=-400", "moving=0", "reached=1", "in4=on"});
    QTest::addRow("stop a forward run") << list({}) << list({}) << list({"Command22", "Command7"})
                                        << list({"moving=0", "reached=0", "position!=0"});
}

void tst_EndToEnd::framesReachTheBoard()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    Bench b;
    QVERIFY(b.board.start(b.link));
    QVERIFY(b.connect());
    for (const QString &command : setup)
        QCOMPARE(b.board.control(command).left(2), QStringLiteral("ok"));
    for (const QString &f : fields)
        b.setField(f.section(u'=', 0, 0), f.section(u'=', 1));
    for (const QString &button : clicks)
        b.click(button);
    QVERIFY2(b.hints.isEmpty(), qPrintable(b.window.lastHint()));
    QString last;
    QVERIFY2(b.waitState(expected, &last), qPrintable(last + u'\n' + b.board.log()));
}

void tst_EndToEnd::acknowledgementsTurnButtonsGreen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addRow("distance") << "Command8";
    QTest::addRow("save") << "Command34";
}

void tst_EndToEnd::acknowledgementsTurnButtonsGreen()
{
    QFETCH(QString, button);
    Bench b;
    QVERIFY(b.board.start(b.link, {QStringLiteral("--state"), b.stateFile}));
    QVERIFY(b.connect());
    auto *ack = b.window.findChild<QPushButton *>(button);

    ack->click();
    QCOMPARE(look::FaceColour(ack), look::kRed);
    WAIT_COMPARE(look::FaceColour(ack), look::kGreen);

    // Unanswered, it stays red: the board drops the answer, then answers a ReadId, which
    // arrives after any answer to the earlier frame would have.
    QCOMPARE(b.board.control(QStringLiteral("drop 1")).left(2), QStringLiteral("ok"));
    ack->click();
    QCOMPARE(b.board.control(QStringLiteral("drop 0")).left(2), QStringLiteral("ok"));
    const qsizetype logged = b.log().size();
    b.click(QStringLiteral("Command25"));
    QVERIFY(b.waitLogEnds(replyText({0xFF, 0xEF, 0xBE, 1, 0, 0, 0, 0, 0})));
    QCOMPARE(b.log().size(), logged + replyText({0xFF, 0xEF, 0xBE, 1, 0, 0, 0, 0, 0}).size());
    QCOMPARE(look::FaceColour(ack), look::kRed);
    ack->click();
    WAIT_COMPARE(look::FaceColour(ack), look::kGreen);
}

void tst_EndToEnd::inputReadsPaintIndicators_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("inputs"); // control commands that set the inputs
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("firstRed");
    QTest::addColumn<bool>("secondRed");

    const QString in = QStringLiteral("Command19");
    const QString i = QStringLiteral("Command36");
    QTest::addRow("IN3/IN4 none") << in << list({}) << 8 << 0x00 << false << false;
    QTest::addRow("IN3") << in << list({"in3 on"}) << 8 << 0x0F << true << false;
    QTest::addRow("IN4") << in << list({"in4 on"}) << 8 << 0xF0 << false << true;
    QTest::addRow("IN3 and IN4") << in << list({"in3 on", "in4 on"}) << 8 << 0xFF << true << true;
    QTest::addRow("IN3 released") << in << list({"in3 on", "in3 off"}) << 8 << 0x00 << false
                                  << false;
    QTest::addRow("I1/I2 none") << i << list({}) << 9 << 0x00 << false << false;
    QTest::addRow("I1") << i << list({"i1 on"}) << 9 << 0x0F << true << false;
    QTest::addRow("I2") << i << list({"i2 on"}) << 9 << 0xF0 << false << true;
    QTest::addRow("I1 and I2") << i << list({"i1 on", "i2 on"}) << 9 << 0xFF << true << true;
}

void tst_EndToEnd::inputReadsPaintIndicators()
{
    QFETCH(QString, button);
    QFETCH(QStringList, inputs);
    QFETCH(int, function);
    QFETCH(int, status);
    QFETCH(bool, firstRed);
    QFETCH(bool, secondRed);
    Bench b;
    QVERIFY(b.board.start(b.link));
    QVERIFY(b.connect());
    for (const QString &command : inputs)
        QCOMPARE(b.board.control(command).left(2), QStringLiteral("ok"));

    // A colour that neither the read button nor a status answer gives, to see what changed.
    const Ui::Monitorfrm &ui = b.ui;
    for (QFrame *s : {ui.Shape1, ui.Shape2, ui.Shape3, ui.Shape4})
        look::SetFill(s, look::kGreen);
    b.click(button);
    QVERIFY2(b.waitLogEnds(replyText({0xFF, 0xEF, 1, 0, 0x0C, function, status, 0, 0})),
             qPrintable(b.log()));

    QFrame *first = function == 8 ? ui.Shape1 : ui.Shape4;
    QFrame *second = function == 8 ? ui.Shape2 : ui.Shape3;
    QCOMPARE(look::Fill(first), firstRed ? look::kRed : look::kWhite);
    QCOMPARE(look::Fill(second), secondRed ? look::kRed : look::kWhite);
    const QList<QFrame *> others = function == 8 ? QList<QFrame *>{ui.Shape3, ui.Shape4}
                                                 : QList<QFrame *>{ui.Shape1, ui.Shape2};
    for (QFrame *other : others)
        QCOMPARE(look::Fill(other), look::kGreen);
}

void tst_EndToEnd::parametersSurviveSaveRestartAndReadBack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("restart");
    QTest::addRow("replies at once") << list({}) << true;
    QTest::addRow("replies at 9600 baud") << list({"--pace"}) << false;
}

void tst_EndToEnd::parametersSurviveSaveRestartAndReadBack()
{
    QFETCH(QStringList, options);
    QFETCH(bool, restart);
    Bench b;
    const QStringList arguments = options + QStringList{QStringLiteral("--state"), b.stateFile};
    QVERIFY(b.board.start(b.link, arguments));
    QVERIFY(b.connect());

    QStringList held;
    for (const FieldValue &f : kParameterFields) {
        b.setField(QString::fromUtf8(f.field), QString::fromUtf8(f.text));
        held << QStringLiteral("%1=%2").arg(QLatin1String(f.key), QLatin1String(f.stored));
    }
    for (const SendButton &s : sendButtons()) {
        b.click(QString::fromLatin1(s.button));
        QVERIFY2(b.waitLogEnds(s.reply),
                 qPrintable(QString::fromLatin1(s.button) + QStringLiteral(": ") + b.log()));
    }
    QVERIFY2(b.hints.isEmpty(), qPrintable(b.window.lastHint()));
    QString last;
    QVERIFY2(b.waitState(held, &last), qPrintable(last));
    QCOMPARE(look::FaceColour(b.ui.Command8), look::kGreen);

    b.ui.Command34->click();
    QCOMPARE(look::FaceColour(b.ui.Command34), look::kRed);
    WAIT_COMPARE(look::FaceColour(b.ui.Command34), look::kGreen);
    QVERIFY(QFile::exists(b.stateFile));

    if (restart) {
        // The port goes with the board; the console notices, and connects again once the
        // board is back on the same link.
        QVERIFY(b.board.stop());
        WAIT_VERIFY(!b.window.comm().PortOpen());
        QVERIFY(b.window.lastHint().contains(QStringLiteral("已断开")));
        QVERIFY(b.board.start(b.link, arguments));
        QVERIFY2(b.waitState(held, &last), qPrintable(last));
        QVERIFY(b.connect());
    }

    for (const FieldValue &f : kParameterFields)
        b.setField(QString::fromUtf8(f.field), QString::fromUtf8(f.fallback));
    const int slider = b.ui.HScroll1->value();
    b.ui.Command35->click();
    QCOMPARE(b.window.comm().RThreshold(), 37);
    for (const FieldValue &f : kParameterFields)
        WAIT_COMPARE(b.field(QString::fromUtf8(f.field)), QString::fromUtf8(f.text));
    QCOMPARE(b.ui.Text9->text(), QStringLiteral("1"));
    QCOMPARE(b.window.comm().RThreshold(), 7);
    QCOMPARE(b.ui.HScroll1->value(), slider);
}

void tst_EndToEnd::setIdThenReadIdMovesTheConsole()
{
    Bench b;
    QVERIFY(b.board.start(b.link));
    QVERIFY(b.connect());

    b.ui.Text9->setText(QStringLiteral("7"));
    b.click(QStringLiteral("Command24"));
    QVERIFY(b.waitState({QStringLiteral("id=7")}));
    // Its answer (only logged) must be in before the next request, or the two replies could
    // reach the console as one chunk.
    QVERIFY2(b.waitLogEnds(replyText({0xFF, 0xEF, 0xBD, 7, 0, 0, 0, 0, 0})), qPrintable(b.log()));

    // Addressed to the old ID, the distance goes unanswered and its button stays red.
    b.ui.Text9->setText(QStringLiteral("1"));
    b.click(QStringLiteral("Command8"));
    QCOMPARE(look::FaceColour(b.ui.Command8), look::kRed);
    b.click(QStringLiteral("Command25"));
    WAIT_COMPARE(b.ui.Text9->text(), QStringLiteral("7"));
    QCOMPARE(look::FaceColour(b.ui.Command8), look::kRed);

    // Now addressed to the board's new ID.
    b.setField(QStringLiteral("Text6"), QStringLiteral("2400"));
    b.click(QStringLiteral("Command8"));
    WAIT_COMPARE(look::FaceColour(b.ui.Command8), look::kGreen);
    QVERIFY(b.waitState({QStringLiteral("distance=2400")}));
}

void tst_EndToEnd::firstReplyGlitchIsRepaired()
{
    Bench b;
    QVERIFY(b.board.start(
        b.link, {QStringLiteral("--first-ff"), QStringLiteral("--id"), QStringLiteral("5")}));
    QVERIFY(b.connect());
    QCOMPARE(b.window.flagJ(), 0);
    b.click(QStringLiteral("Command25"));
    WAIT_COMPARE(b.ui.Text9->text(), QStringLiteral("5"));
    QCOMPARE(b.log(), replyText({0xFF, 0xEF, 0xBE, 5, 0, 0, 0, 0, 0}));
    QCOMPARE(b.window.flagJ(), 1);
    QCOMPARE(b.window.comm().RThreshold(), 7);

    // Later replies are taken as they come, and decoded.
    b.click(QStringLiteral("Command8"));
    WAIT_COMPARE(look::FaceColour(b.ui.Command8), look::kGreen);
    QVERIFY(b.log().startsWith(QStringLiteral("FF EF BE 5 ")));
}

void tst_EndToEnd::vanishedPortSoak()
{
    PELX_SOAK_TEST();
    constexpr int kRounds = 100;
    constexpr int kIdleMs = 300;          // the window in which the console must stay idle
    constexpr qint64 kIdleCpuUs = 30'000; // CPU it may use in that window, microseconds
    Bench b;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> idleCpu;
    for (int round = 0; round < kRounds; ++round) {
        const int id = 2 + round % 200; // a new ID each round, so each answer shows
        QVERIFY2(b.board.start(b.link, {QStringLiteral("--id"), QString::number(id)}),
                 qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY2(b.connect(), qPrintable(b.window.lastHint()));
        b.click(QStringLiteral("Command25"));
        WAIT_COMPARE(b.ui.Text9->text(), QString::number(id));

        const qsizetype hintsBefore = b.hints.size();
        QVERIFY(b.board.stop());
        WAIT_VERIFY(b.hints.size() > hintsBefore);
        QVERIFY2(b.hints.last().at(1).toString().contains(QStringLiteral("已断开")),
                 qPrintable(b.hints.last().at(1).toString()));
        QCOMPARE(b.hints.last().at(0).value<QWidget *>(), b.ui.Command1);
        QVERIFY(!b.window.comm().PortOpen());

        // A port whose device has gone must not keep the event loop busy.
        const qint64 before = cpuMicroseconds();
        QEventLoop idle;
        QTimer::singleShot(kIdleMs, Qt::PreciseTimer, &idle, &QEventLoop::quit);
        idle.exec();
        idleCpu << cpuMicroseconds() - before;
        QVERIFY2(idleCpu.last() < kIdleCpuUs,
                 qPrintable(QStringLiteral("round %1: %2 us").arg(round).arg(idleCpu.last())));
    }
    std::sort(idleCpu.begin(), idleCpu.end());
    qInfo("%d rounds in %.1f s; CPU per %d ms idle window: min %lld us, median %lld us, max %lld "
          "us",
          kRounds, static_cast<double>(clock.elapsed()) / 1000.0, kIdleMs, idleCpu.first(),
          idleCpu[idleCpu.size() / 2], idleCpu.last());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_EndToEnd t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_endtoend.moc"
