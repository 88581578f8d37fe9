// SPDX-License-Identifier: MIT
// Replies as lines really deliver them: paced at 9600 baud, split in two packets 16 or 20 ms
// apart, or handed over in packets on a bridge's latency timer (the virtual board's --latency).
// The real window and MSComm take them from a real pseudo-terminal; every reply is followed by a
// second one, and both must be decoded, each as one receive event, with every byte logged once
// and in order. A row plays its pattern many times, so that a bridge's ticks fall everywhere.
//
// PELX_DELIVERY_REPEATS=N plays each row N times instead of the default.

#include "boardprocess.h"
#include "consolerig.h"
#include "look.h"
#include "quiettime.h"
#include "waituntil.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <chrono>
#include <functional>
#include <thread>

using namespace pelx;
using namespace std::chrono_literals;

namespace {

constexpr auto kByteTime = std::chrono::nanoseconds(1'041'667); // 10 bits at 9600 baud
constexpr int kAfterMs = 1000; // wait for the effects after the last byte, at most
// A process held up this long (milliseconds) on a busy machine may join replies that a line
// keeps apart by 18 ms and more; a round that joined them while the test, its writer or the
// board was held up so long tells nothing about the console and is played again.
constexpr double kHeldUpMs = 8;


QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A 10-byte reply: the nine bytes given and their sum modulo 256.
QByteArray withSum(const char *nine)
{
    QByteArray r = hex(nine);
    int sum = 0;
    for (char c : r)
        sum += static_cast<std::uint8_t>(c);
    return r + static_cast<char>(sum % 256);
}

const QByteArray kDistanceAck = withSum("ff ef 01 03 03 40 06 00 00"); // distance 1600
const QByteArray kSaveAck = withSum("ff ef 01 03 0e 00 00 00 00");
const QByteArray kIn3In4Active = withSum("ff ef 01 00 0c 08 ff 00 00");
const QByteArray kI1I2Active = withSum("ff ef 01 00 0c 09 ff 00 00");
// The factory parameters of board 1, written out by hand.
const QByteArray kFactoryBlock = hex("ff ef 01 03 0f 00 00 08 00 b4 00 00 00 00 40 06 00 00 01 32"
                                     "00 14 00 c8 00 00 00 00 01 00 00 01 00 00 00 00 14");

// The parameter fields with the factory values a block brings back.
const std::pair<const char *, const char *> kFactoryFields[] = {
    {"Text3", "8"},   {"Text1", "1.8"},  {"Text6", "1600"}, {"Combo5", "正向"},
    {"Text10", "50"}, {"Text11", "20"},  {"Text7", "200"},  {"Text13", "0"},
    {"Text14", "1"},  {"Text12", "0"},   {"Text15", "0"},
};

QString logText(const QByteArray &bytes)
{
    QString s;
    for (char c : bytes)
        s += QString::number(static_cast<std::uint8_t>(c), 16).toUpper() + u' ';
    return s;
}

// How long this thread's event loop was held up at most since reset(): a precise 1 ms timer
// that measures the gaps between its turns.
class HeldUp : public QObject
{
public:
    HeldUp()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            m_longestMs = std::max(m_longestMs, static_cast<double>(m_clock.nsecsElapsed()) / 1e6);
            m_clock.restart();
        });
        m_tick.start(1);
        m_clock.start();
    }
    void reset()
    {
        m_longestMs = 0;
        m_clock.restart();
    }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_longestMs = 0;
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return pelx::test::waitUntil(done, std::chrono::milliseconds(timeoutMs), 1ms);
}

int repeats(int byDefault)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PELX_DELIVERY_REPEATS", &ok);
    return ok && n > 0 ? n : byDefault;
}

// What the test plays: two replies and the clicks that ask for them, and what must show once
// both are decoded.
enum class Pair : std::uint8_t {
    Acknowledgements, // distance, then save: both buttons green
    Inputs,           // IN3/IN4, then I1/I2, all active: four indicators red
    ParameterBlock,   // the block, then the distance acknowledgement: every field refilled
};

struct PairPlay
{
    const char *first;  // button that asks for the first reply
    const char *second; // button that asks for the second
    QByteArray firstReply;
    QByteArray secondReply;
    std::chrono::milliseconds apart; // from the start of the first reply to that of the second
};

PairPlay playOf(Pair p)
{
    switch (p) {
    case Pair::Acknowledgements:
        return {"Command8", "Command34", kDistanceAck, kSaveAck, 60ms};
    case Pair::Inputs:
        return {"Command19", "Command36", kIn3In4Active, kI1I2Active, 60ms};
    case Pair::ParameterBlock:
        // The block takes 38.5 ms on the line; a second click 60 ms after the first would
        // start its reply while the block may still sit in a bridge.
        return {"Command35", "Command8", kFactoryBlock, kDistanceAck, 100ms};
    }
    return {};
}

// How the replies travel when the test plays the board itself: byte by byte at the line's
// pace (split 0), or the first `split` bytes at once and the rest `gap` later.
struct Pieces
{
    int split = 0;
    std::chrono::milliseconds gap{0};
};

// Sleeps until `t`; returns how late it woke, in milliseconds.
double sleepUntil(std::chrono::steady_clock::time_point t)
{
    std::this_thread::sleep_until(t);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Writes `reply` on the board's side from `start` on, in the given pieces; returns how late the
// latest piece went out, in milliseconds.
double deliver(PtyPair &pty, const QByteArray &reply, std::chrono::steady_clock::time_point start,
               Pieces pieces)
{
    double late = 0;
    if (pieces.split == 0) {
        for (qsizetype i = 0; i < reply.size(); ++i) {
            late = std::max(late, sleepUntil(start + (i + 1) * kByteTime));
            pty.write(reply.mid(i, 1));
        }
        return late;
    }
    // A split counts from the end of a reply, so that the block's tail comes late the same way.
    const qsizetype head = reply.size() <= 10 ? pieces.split : reply.size() - (10 - pieces.split);
    late = sleepUntil(start + head * kByteTime);
    pty.write(reply.left(head));
    late = std::max(late, sleepUntil(start + head * kByteTime + pieces.gap));
    pty.write(reply.mid(head));
    return late;
}

} // namespace

Q_DECLARE_METATYPE(Pair)

class tst_BridgeDelivery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repliesComeWhole_data();
    void repliesComeWhole();
    void tooltipTellsTheQuietTime();
    void stalledLineIsTold();
};

void tst_BridgeDelivery::repliesComeWhole_data()
{
    QTest::addColumn<Pair>("pair");
    QTest::addColumn<QStringList>("board"); // virtual board options; empty: the test plays it
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("quietMs"); // PELX_QUIET_MS for the row; 0: the pty's own choice
    QTest::addColumn<int>("times");

    const std::pair<Pair, const char *> pairs[] = {
        {Pair::Acknowledgements, "acks"},
        {Pair::Inputs, "inputs"},
        {Pair::ParameterBlock, "block"},
    };
    const int played = repeats(8);
    const int bridged = repeats(24);
    for (const auto &[pair, name] : pairs) {
        QTest::addRow("%s, paced", name) << pair << QStringList() << 0 << 0 << 0 << played;
        for (int gap : {16, 20})
            for (int split : {7, 8, 9})
                QTest::addRow("%s, %d+%d at %d ms", name, split, 10 - split, gap)
                    << pair << QStringList() << split << gap << 0 << played;
        // Behind a bridge whose latency MSComm reads, it takes the time the rule gives for it.
        for (int latency : {1, 4, 16}) {
            DeviceFacts ftdi;
            ftdi.kind = DeviceKind::UsbBridge;
            ftdi.latencyTimerMs = latency;
            const int quiet = ChooseQuietTime(ftdi, std::chrono::microseconds(1042)).ms;
            QTest::addRow("%s, --latency %d, read (%d ms)", name, latency, quiet)
                << pair << QStringList{QStringLiteral("--latency"), QString::number(latency)}
                << 0 << 0 << quiet << bridged;
        }
        // A bridge program behind a pseudo-terminal, whose latency nobody can read.
        QTest::addRow("%s, --latency 16, unread", name)
            << pair << QStringList{QStringLiteral("--latency"), QStringLiteral("16")} << 0 << 0
            << 0 << bridged;
    }
}

void tst_BridgeDelivery::repliesComeWhole()
{
    PELX_SOAK_TEST();
    QFETCH(Pair, pair);
    QFETCH(QStringList, board);
    QFETCH(int, split);
    QFETCH(int, gapMs);
    QFETCH(int, quietMs);
    QFETCH(int, times);
    const PairPlay play = playOf(pair);
    const bool playsBoard = board.isEmpty();

    if (quietMs > 0)
        qputenv("PELX_QUIET_MS", QByteArray::number(quietMs));
    const auto unsetQuiet = qScopeGuard([] { qunsetenv("PELX_QUIET_MS"); });
    QTemporaryDir dir;
    BoardProcess process;
    const auto stopBoard = qScopeGuard([&] { process.stop(); });
    ConsoleRig rig;
    if (playsBoard) {
        QVERIFY(rig.connect());
    } else {
        const QString link = dir.filePath(QStringLiteral("board"));
        QVERIFY(process.start(link, board));
        for (const char *input : {"in3 on", "in4 on", "i1 on", "i2 on"})
            QVERIFY(process.control(QString::fromLatin1(input)).startsWith(QLatin1String("ok")));
        rig.ui.Text2->setText(link);
        rig.ui.Command1->click();
        QVERIFY(rig.window.comm().PortOpen());
    }
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    QCOMPARE(w.comm().quietTime().ms, quietMs > 0 ? quietMs : kFallbackQuietMs);

    QList<QString> logAtEvent; // the log after each receive event (connected after the window)
    QObject::connect(&w.comm(), &MSComm::OnComm, &w, [&] { logAtEvent << ui.Text16->text(); });
    const QString firstText = logText(play.firstReply);
    const QString bothText = firstText + logText(play.secondReply);

    const auto decoded = [&] {
        switch (pair) {
        case Pair::Acknowledgements:
            return look::FaceColour(ui.Command8) == look::kGreen &&
                   look::FaceColour(ui.Command34) == look::kGreen;
        case Pair::Inputs:
            return look::Fill(ui.Shape1) == look::kRed && look::Fill(ui.Shape2) == look::kRed &&
                   look::Fill(ui.Shape3) == look::kRed && look::Fill(ui.Shape4) == look::kRed;
        case Pair::ParameterBlock:
            for (const auto &[name, value] : kFactoryFields) {
                QWidget *field = rig.child(QString::fromLatin1(name));
                const QString text = qobject_cast<QComboBox *>(field)
                                         ? qobject_cast<QComboBox *>(field)->currentText()
                                         : qobject_cast<QLineEdit *>(field)->text();
                if (text != QString::fromUtf8(value))
                    return false;
            }
            return ui.Text9->text() == u"1" && w.comm().RThreshold() == 7 &&
                   look::FaceColour(ui.Command8) == look::kGreen;
        }
        return false;
    };

    int whole = 0;
    int judged = 0;
    int rounds = 0;
    HeldUp heldUp;
    QStringList failures;
    QRandomGenerator phase(1);
    for (int round = 0; judged < times; ++round) {
        QVERIFY2(rounds++ <= 2 * times, "the machine is too busy: every other round was held up");
        ui.Text16->clear();
        heldUp.reset();
        double writerLate = 0;
        const QString boardLate = QStringLiteral("handed over late");
        const qsizetype boardLateBefore = playsBoard ? 0 : process.log().count(boardLate);
        logAtEvent.clear();
        // Each button's click shows what its reply must undo: red buttons, white indicators.
        const auto click = [&](const char *button) {
            rig.click(QString::fromLatin1(button));
            if (qstrcmp(button, "Command35") == 0) {
                // The block must bring every field back, the device ID from "01" to "1".
                for (const auto &[name, value] : kFactoryFields) {
                    QWidget *field = rig.child(QString::fromLatin1(name));
                    if (auto *combo = qobject_cast<QComboBox *>(field))
                        combo->setEditText(QStringLiteral("-"));
                    else
                        qobject_cast<QLineEdit *>(field)->setText(QStringLiteral("-"));
                }
                ui.Text9->setText(QStringLiteral("01"));
            }
        };
        if (pair == Pair::ParameterBlock)
            look::SetFaceColour(ui.Command8, look::kRed);

        QElapsedTimer clock;
        clock.start();
        if (playsBoard) {
            click(play.first);
            click(play.second);
            rig.pty.readNow(); // the frames; the test answers them itself
            const auto start = std::chrono::steady_clock::now() + 2ms;
            std::thread writer([&, start] {
                const Pieces pieces{split, std::chrono::milliseconds(gapMs)};
                const double firstLate = deliver(rig.pty, play.firstReply, start, pieces);
                const double secondLate =
                    deliver(rig.pty, play.secondReply, start + play.apart, pieces);
                writerLate = std::max(firstLate, secondLate);
            });
            waitUntil([&] { return decoded() && ui.Text16->text() == bothText; },
                      static_cast<int>(play.apart.count()) + 40 + kAfterMs);
            writer.join();
        } else {
            // Clicks fall anywhere on the board's clock, as a person's do.
            const int phaseMs = static_cast<int>(phase.bounded(17));
            waitUntil([&] { return clock.elapsed() >= phaseMs; }, phaseMs);
            clock.restart();
            click(play.first);
            waitUntil([&] { return clock.elapsed() >= play.apart.count(); },
                      static_cast<int>(play.apart.count()));
            click(play.second);
            waitUntil([&] { return decoded() && ui.Text16->text() == bothText; }, kAfterMs);
        }
        // Let any late event come in before it is judged.
        waitUntil([] { return false; }, 2 * w.comm().quietTime().ms);

        const bool ok = decoded() && ui.Text16->text() == bothText && logAtEvent.size() == 2 &&
                        logAtEvent.front() == firstText;
        const bool held = heldUp.longestMs() > kHeldUpMs || writerLate > kHeldUpMs ||
                          (!playsBoard && process.log().count(boardLate) > boardLateBefore);
        if (held && !ok)
            continue;
        ++judged;
        if (ok)
            ++whole;
        else if (failures.size() < 3)
            failures << QStringLiteral("round %1: %2 events, log %3")
                            .arg(round)
                            .arg(logAtEvent.size())
                            .arg(ui.Text16->text());
    }
    qInfo("%s: %d of %d pairs decoded whole, each reply one event (quiet time %d ms; %d rounds "
          "held up by the machine and played again)",
          QTest::currentDataTag(), whole, times, w.comm().quietTime().ms, rounds - judged);
    QVERIFY2(whole == times, qPrintable(failures.join(u'\n')));
}

// The port field's tooltip says which quiet time the open port uses, and why.
void tst_BridgeDelivery::tooltipTellsTheQuietTime()
{
    const auto tooltipAfterConnect = [](ConsoleRig &rig) {
        rig.window.show();
        if (!QTest::qWaitForWindowExposed(&rig.window) || !rig.connect())
            return QString();
        const QPoint at(4, 4);
        QHelpEvent ev(QEvent::ToolTip, at, rig.ui.Text2->mapToGlobal(at));
        QApplication::sendEvent(rig.ui.Text2, &ev);
        return QToolTip::text();
    };
    ConsoleRig own;
    const QString tip = tooltipAfterConnect(own);
    QVERIFY2(tip.contains(QStringLiteral("线路安静 30 ms")) && tip.contains(QStringLiteral("伪终端")),
             qPrintable(tip));

    // A time that cannot be used is named, and the device's own is used instead.
    qputenv("PELX_QUIET_MS", "nonsense");
    const auto unsetQuiet = qScopeGuard([] { qunsetenv("PELX_QUIET_MS"); });
    ConsoleRig garbled;
    const QString garbledTip = tooltipAfterConnect(garbled);
    QVERIFY2(garbledTip.contains(QStringLiteral("线路安静 30 ms")) &&
                 garbledTip.contains(QStringLiteral("PELX_QUIET_MS=“nonsense”无效")),
             qPrintable(garbledTip));
}

// Nobody takes the frames at the far end (a stalled bridge): once the port's queue is full the
// clicked button says why nothing was sent, and the connect button says that the line stalls.
void tst_BridgeDelivery::stalledLineIsTold()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    int clicks = 0;
    while (rig.hints.isEmpty()) {
        rig.click(QStringLiteral("Command6"));
        QVERIFY2(++clicks < 1'000'000, "the line never stalled");
    }
    QCOMPARE(rig.lastHintAt(), rig.child(QStringLiteral("Command6")));
    QVERIFY2(rig.lastHint().contains(QStringLiteral("未发送")), qPrintable(rig.lastHint()));
    QVERIFY(rig.window.comm().PortOpen());
    // Other hints may come between (an unanswered frame is told beside its button).
    const auto stallTold = [&] {
        return std::any_of(rig.hints.cbegin(), rig.hints.cend(), [&](const QList<QVariant> &h) {
            return h.at(0).value<QWidget *>() == rig.ui.Command1 &&
                   h.at(1).toString().contains(QStringLiteral("不收数据"));
        });
    };
    QVERIFY(waitUntil(stallTold, 3 * MSComm::kStallMs));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_BridgeDelivery t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_bridgedelivery.moc"
