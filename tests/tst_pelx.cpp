// SPDX-License-Identifier: MIT
// pelx as its users run it: the program in a process of its own, the virtual board (or a bus of
// them) as another, on a pseudo-terminal. What the board received is read from its log and its
// control channel, what pelx made of it from its exit status, stdout and stderr.

#include "boardprocess.h"
#include "mscomm.h"
#include "parameterfile.h"
#include "parametertable.h"
#include "ptypair.h"
#include "replytext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

// Bounds the wait for a pelx process to start or finish, and for a frame to arrive in readFrame.
// It has to stay above the longest --timeout given to pelx here, the 30000 ms in restoreCutShort,
// or a slow run would be cut off before pelx could report on its own.
constexpr int kRunMs = 60000;   // longest a pelx run may take; normally well under a second
// Used by the helper pelx() and by wrongAnswers. Tests that meet silent IDs or silent boards
// mostly pass a shorter --timeout, because each unanswered question costs the whole wait.
constexpr int kAnswerMs = 1000; // pelx's wait for each answer in these tests

// What one finished pelx process left behind. The fields keep their defaults when the process had
// to be killed, so a hang shows up as status -1 with both texts empty.
struct Run
{
    // -1 stands for a run that timed out or crashed. No test expects it, so such a run fails the
    // first status check.
    int status = -1;
    QString out;
    QString err;
    // Text that is not a JSON object gives an empty object rather than an error, and a missing key
    // then reads as false or 0. That is why checks for a false value call toBool(true): with true
    // as the fallback, a missing key fails the comparison instead of passing as false.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// State-file text for a board whose values all differ from the factory ones.
const char kOtherValues[] = "subdivision=16\nangle_code=90\nstart_frequency=80\ndirection=0\n"
                            "ramp_frequency=30\nspeed=450\ndistance=70000\nhoming=1\n"
                            "run_mode=3\nstop_mode=2\ntrigger_mode=1\n";

// The frames the board's log says it received, in order.
QStringList framesReceived(const QString &log)
{
    // Ten two-digit bytes make one frame: nine followed by a space and a last one without. Shorter
    // log entries do not match, so a fragment is not counted as a frame. The captured text has the
    // same form as the frames spelled out in the tests, which lets them be compared as strings.
    static const QRegularExpression rx(QStringLiteral("rx ((?:[0-9A-F]{2} ){9}[0-9A-F]{2})"));
    QStringList frames;
    for (auto it = rx.globalMatch(log); it.hasNext();)
        frames << it.next().captured(1);
    // Frames come back in log order with repeats kept, so comparing the whole list also catches a
    // frame sent twice or one too many.
    return frames;
}

// The board's whole log up to now: a marker command goes through its control channel, whose log
// line comes after everything the board logged before it.
QString settledLog(BoardProcess &board)
{
    // The counter is shared by all boards and goes up on each call, so the awaited marker differs
    // from those of earlier calls. With a fixed text, the line of an earlier call could end the
    // wait too soon.
    static int marks = 0;
    const QString mark = QStringLiteral("mark %1").arg(++marks);
    board.control(mark);
    board.waitLog(QStringLiteral("control: ") + mark);
    return board.log();
}


// The next frame pelx writes to `line`. Until pelx opens its side the master reports a hang-up,
// so it reads until the frame is in.
QByteArray readFrame(PtyPair &line, QProcess &p)
{
    // Asks for no more than the bytes still missing, so the start of a following frame stays on
    // the line for the next call. If time runs out or the process is no longer running, the result
    // is shorter than ten bytes, and the caller's comparison with the expected frame fails.
    QByteArray frame;
    const QDeadlineTimer deadline(kRunMs);
    while (frame.size() < 10 && !deadline.hasExpired() && p.state() == QProcess::Running)
        frame += line.read(10 - frame.size(), 50);
    return frame;
}

} // namespace

class TestPelx : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // Created by init() but not started, so that each test can choose the board's options. Tests
    // using a PtyPair leave it unstarted.
    BoardProcess *m_board = nullptr;
    QString m_link;

    // Names resolve inside the temporary directory of the current test, which keeps ports, state
    // files and backups of different tests apart.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Starts a board (or bus, with --ids) on the link `name`; its state file is `name`.state.
    bool startBoard(BoardProcess &board, const QString &name, const QStringList &extra = {},
                    const QByteArray &state = {})
    {
        // The file is written only when `state` is given. Without it the board starts from
        // whatever the file already holds, or from factory values if there is none.
        // busBoardsKeepTheirOwnValues relies on this to restart a bus with the values it saved,
        // and setSendsOnlyWhatChanged relies on no file being created here.
        const QString statePath = path(name + QStringLiteral(".state"));
        if (!state.isEmpty()) {
            QFile f(statePath);
            // The write has to be complete and closed before the board starts; `f` goes out of
            // scope at the end of this block, which flushes it.
            if (!f.open(QIODevice::WriteOnly) || f.write(state) != state.size())
                return false;
        }
        return board.start(path(name), QStringList{QStringLiteral("--state"), statePath} + extra);
    }

    // Runs pelx on `link` (the first board's by default). Unless the arguments say otherwise it
    // waits up to kAnswerMs for each answer: the board is a process of its own and may be slow
    // to be scheduled on a loaded machine.
    Run pelx(const QStringList &arguments, const QString &link = {},
             const std::function<void(QProcess &)> &prepare = {})
    {
        // Defaults go in front, so the command and its own options stay together at the end. The
        // checks look for the long names only: a test that passes -p or -t through this helper
        // would get the long option as well, which is why tests of short options start their own
        // QProcess.
        QStringList all;
        // A caller that names its own port must not get a second one. The "port 0" row, for
        // example, passes --port 0 and has to be refused for that value alone.
        if (!arguments.contains(QStringLiteral("--port")))
            all << QStringLiteral("--port") << (link.isEmpty() ? m_link : link);
        // The "timeout twice" row brings both of its --timeout options itself, and the rows with a
        // bad wait bring one; adding the default would change what they test.
        if (!arguments.contains(QStringLiteral("--timeout")))
            all << QStringLiteral("--timeout") << QString::number(kAnswerMs);
        QProcess p;
        // Has to run before start(): standard input redirection and the child process modifier
        // take effect when the process is launched.
        if (prepare)
            prepare(p);
        p.start(QStringLiteral(PELX_PROGRAM), all + arguments);
        Run r;
        // This blocks the test's only thread until pelx ends, so nothing in this process could
        // answer pelx meanwhile. It works because the board is another process; tests that answer
        // by hand start pelx themselves instead.
        if (!p.waitForFinished(kRunMs)) {
            // A process still running would hold the port and outlive the test, so it is killed
            // and reaped before the empty result is returned.
            p.kill();
            p.waitForFinished();
            return r;
        }
        // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1 as well.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so each row
    // gets an empty directory and a new board. State stored by one row cannot reach the next.
    void init()
    {
        m_dir = new QTemporaryDir;
        m_board = new BoardProcess;
        m_link = path(QStringLiteral("com1"));
    }
    void cleanup()
    {
        // The board goes first, because its link and state file live in the directory that is
        // removed last. This also runs after tests that never started the board, so stop() has to
        // succeed then too.
        QVERIFY(m_board->stop());
        delete m_board;
        delete m_dir;
    }

    // Every simple command: the frame the board received, the answer printed, the board's state.
    void simpleCommands_data()
    {
        // In every frame here the last byte is the low byte of the sum of the nine before it. For
        // run, FF+AA+01+03+09 is 1B6 hex, so B6 closes the request; the answer starts FF EF
        // instead and closes with FB. The third byte is the board ID.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("state"); // key=value the board shows afterwards, if any
        QTest::addRow("run") << QStringList{u"run"_s} << u"FF AA 01 03 09 00 00 00 00 B6"_s
                             << u"FF EF 01 03 09 00 00 00 00 FB"_s << u"moving=1"_s;
        QTest::addRow("stop") << QStringList{u"stop"_s} << u"FF AA 01 03 06 00 00 00 00 B3"_s
                              << u"FF EF 01 03 06 00 00 00 00 F8"_s << u"moving=0"_s;
        QTest::addRow("forward") << QStringList{u"forward"_s} << u"FF AA 01 03 07 00 00 00 00 B4"_s
                                 << u"FF EF 01 03 07 00 00 00 00 F9"_s << u"moving=1"_s;
        QTest::addRow("reverse") << QStringList{u"reverse"_s} << u"FF AA 01 03 08 00 00 00 00 B5"_s
                                 << u"FF EF 01 03 08 00 00 00 00 FA"_s << u"moving=1"_s;
        // Outputs share one command, 00 0C 05, followed by a code for output and level. The answer
        // leaves out the 05 and gives that code and then the level: request 05 01 comes back as 01
        // 01 for on.
        QTest::addRow("led on") << QStringList{u"led"_s, u"on"_s}
                                << u"FF AA 01 00 0C 05 01 00 00 BC"_s
                                << u"FF EF 01 00 0C 01 01 00 00 FD"_s << u"led=on"_s;
        QTest::addRow("oc1 on") << QStringList{u"oc1"_s, u"on"_s}
                                << u"FF AA 01 00 0C 05 02 00 00 BD"_s
                                << u"FF EF 01 00 0C 02 01 00 00 FE"_s << u"oc1=on"_s;
        // The one output row that switches off, so its answer carries level 00. Its sum is exactly
        // 100 hex, so the checksum byte is 00 as well; it shows that a zero there is a good
        // checksum.
        QTest::addRow("oc2 off") << QStringList{u"oc2"_s, u"off"_s}
                                 << u"FF AA 01 00 0C 05 05 00 00 C0"_s
                                 << u"FF EF 01 00 0C 05 00 00 00 00"_s << u"oc2=off"_s;
        QTest::addRow("oc3 on") << QStringList{u"oc3"_s, u"on"_s}
                                << u"FF AA 01 00 0C 05 06 00 00 C1"_s
                                << u"FF EF 01 00 0C 06 01 00 00 02"_s << u"oc3=on"_s;
        // An empty state means that nothing is looked up on the board afterwards; the frame and
        // the printed answer are still compared.
        QTest::addRow("done") << QStringList{u"done"_s} << u"FF AA 01 03 02 00 00 00 00 AF"_s
                              << u"FF EF 01 03 02 00 00 00 00 F4"_s << u""_s;
        // The same command as the first row with another ID: 07 instead of 01 raises the checksum
        // by 6, from B6 to BC. The answer's sum passes 100 hex, so its checksum wraps to 01.
        QTest::addRow("id 7") << QStringList{u"--id"_s, u"7"_s, u"run"_s}
                              << u"FF AA 07 03 09 00 00 00 00 BC"_s
                              << u"FF EF 07 03 09 00 00 00 00 01"_s << u"moving=1"_s;
    }
    void simpleCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, frame);
        QFETCH(QString, answer);
        QFETCH(QString, state);
        // The board is given ID 7 for this row, so that it is the one addressed. All other rows
        // use the default ID 1 on both sides.
        const bool otherId = arguments.contains(QStringLiteral("--id"));
        QVERIFY(m_board->start(m_link, otherId ? QStringList{u"--id"_s, u"7"_s} : QStringList{}));
        const Run r = pelx(arguments);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, answer + u'\n');
        // One frame and no more: a retry or an additional read would make the list longer and fail
        // here, even though the printed answer is right.
        QCOMPARE(framesReceived(settledLog(*m_board)), QStringList{frame});
        if (!state.isEmpty()) {
            const QStringList kv = state.split(u'=');
            QCOMPARE(m_board->state().value(kv[0]), kv[1]);
        }
    }

    void inputs()
    {
        QVERIFY(m_board->start(m_link));
        // Drives one input of each pair, IN4 but not IN3 and I1 but not I2. With both inputs of a
        // pair equal, an answer decoded with the two swapped would go unnoticed.
        QCOMPARE(m_board->control(QStringLiteral("in4 on")), QStringLiteral("ok in4 on"));
        QCOMPARE(m_board->control(QStringLiteral("i1 on")), QStringLiteral("ok i1 on"));
        const Run r = pelx({QStringLiteral("--json"), QStringLiteral("inputs")});
        QCOMPARE(r.status, 0);
        const QJsonObject inputs = r.json().value(u"inputs").toObject();
        QCOMPARE(inputs.value(u"in3").toBool(), false);
        QCOMPARE(inputs.value(u"in4").toBool(), true);
        QCOMPARE(inputs.value(u"i1").toBool(), true);
        QCOMPARE(inputs.value(u"i2").toBool(), false);
        // Four inputs take two questions, codes 08 and 09, one for each pair. This is checked
        // before the next pelx run, which would add its own two frames to the log.
        QCOMPARE(
            framesReceived(settledLog(*m_board)),
            (QStringList{u"FF AA 01 00 0C 05 08 00 00 C3"_s, u"FF AA 01 00 0C 05 09 00 00 C4"_s}));
        QCOMPARE(pelx({QStringLiteral("inputs")}).out,
                 QStringLiteral("IN3 not active\nIN4 active\nI1 active\nI2 not active\n"));
    }

    void read()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {}, kOtherValues));
        const Run r = pelx({QStringLiteral("read")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("subdivision 16\nstep_angle 0.9\ndistance 70000\n"
                                       "direction reverse\nstart_frequency 80\nramp 30\n"
                                       "speed 450\nhoming 1\nrun_mode 3\nstop_mode 2\n"
                                       "trigger_mode 1\nid 1\n"));
        const QJsonObject json = pelx({QStringLiteral("--json"), QStringLiteral("read")}).json();
        QCOMPARE(json.value(u"ok").toBool(), true);
        QCOMPARE(json.value(u"parameters").toObject().value(u"step_angle").toDouble(), 0.9);
        QCOMPARE(json.value(u"parameters").toObject().value(u"direction").toString(),
                 QStringLiteral("reverse"));
        QCOMPARE(json.value(u"verified"), QJsonValue(true));
        // One copy is not checked against another, and says so.
        const Run once = pelx({u"--json"_s, u"--once"_s, u"read"_s});
        QCOMPARE(once.status, 0);
        QCOMPARE(once.json().value(u"verified"), QJsonValue(false));
        QVERIFY2(once.err.contains(u"--once: the parameter block was taken once"_s),
                 qPrintable(once.err));
    }

    // The trace shows the frame, the answer and its meaning, with milliseconds since start.
    void trace()
    {
        QVERIFY(m_board->start(m_link));
        const Run r = pelx({QStringLiteral("--trace"), QStringLiteral("read-id")});
        QCOMPARE(r.status, 0);
        // A pattern, because the time differs from run to run. The code BE stands where other
        // frames have the board ID, since the ID is what is being asked for; FF+AA+BE is 267 hex,
        // so the frame ends in 67.
        QVERIFY2(QRegularExpression(QStringLiteral("[0-9.]+ ms  tx FF AA BE 00 00 00 00 00 00 67"))
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.err));
        // The answer repeats BE and gives the ID in the next byte. The trace goes to stderr, so
        // stdout stays usable by scripts.
        QVERIFY2(r.err.contains(QStringLiteral("rx FF EF BE 01 00 00 00 00 00 AD  (10 bytes) "
                                               "board ID 1")),
                 qPrintable(r.err));
    }

    // set sends only the commands whose values changed, reads back and compares; --save stores.
    void setSendsOnlyWhatChanged()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1")));
        // Distance 1600 and direction forward are what the factory board already has, so of the
        // three pairs only speed is a change.
        const Run r =
            pelx({u"set"_s, u"speed=300"_s, u"distance=1600"_s, u"direction=forward"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("sent SetSpeed\nverified\n"));
        // Each block is taken twice, and kept because the copies agree.
        const QString read = u"FF AA 01 03 0F 00 00 00 00 BC"_s;
        // Two reads find out what the board holds, one command follows, and two reads check the
        // result. In the command, 2C 01 is 300 with the low byte first (12C hex). The 14 in front
        // is 20, equal to the ramp value nobody asked to change: the two travel in one frame, so
        // the current ramp has to be sent along with a new speed.
        QCOMPARE(framesReceived(settledLog(*m_board)),
                 (QStringList{read, read, u"FF AA 01 03 05 14 00 2C 01 F3"_s, read, read}));
        QCOMPARE(m_board->state().value(QStringLiteral("speed")), QStringLiteral("300"));
        // startBoard wrote no file either, so its absence shows that set without --save leaves the
        // board's stored values alone.
        QVERIFY(!QFile::exists(path(QStringLiteral("com1.state")))); // not stored

        const Run saved = pelx({u"--json"_s, u"set"_s, u"stop_mode=2"_s, u"--save"_s});
        QCOMPARE(saved.status, 0);
        QCOMPARE(saved.json().value(u"sent").toArray(), QJsonArray{QStringLiteral("SetStopMode")});
        QCOMPARE(saved.json().value(u"saved").toBool(), true);
        QFile state(path(QStringLiteral("com1.state")));
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray stored = state.readAll();
        // The speed was set by the previous run without --save, yet it is in the file now: storing
        // writes all the values the board currently holds, not just the ones given in this run.
        QVERIFY(stored.contains("speed=300\n") && stored.contains("stop_mode=2\n"));

        // The board already has 300, so no command is due, but the values are still compared and
        // reported as verified.
        QCOMPARE(pelx({u"set"_s, u"speed=300"_s}).out,
                 QStringLiteral("nothing to change\nverified\n"));
    }

    // Bad values and keys: exit 2, a message naming what and why, and not one byte on the line.
    void setRefusesBadInput_data()
    {
        // `message` is a part of the expected error text. Where a range is given, the rows use the
        // first value beyond it, so an off-by-one in a limit shows.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The good pair stands first on purpose: if pairs were sent as they are parsed, ramp=5
        // would reach the board before the bad speed was noticed.
        QTest::addRow("speed too high") << QStringList{u"set"_s, u"ramp=5"_s, u"speed=32768"_s}
                                        << u"speed out of range (0 to 32767"_s;
        QTest::addRow("fraction") << QStringList{u"set"_s, u"distance=1600.4"_s}
                                  << u"distance: '1600.4' must be a whole number"_s;
        // "nan" and "inf" are accepted by common text-to-double conversions, including Qt's, and
        // NaN compares false with any limit, so a range check alone could let it through. They
        // have to be refused as not being numbers.
        QTest::addRow("nan") << QStringList{u"set"_s, u"speed=nan"_s}
                             << u"speed: 'nan' is not a number"_s;
        QTest::addRow("inf") << QStringList{u"set"_s, u"speed=-inf"_s}
                             << u"speed: '-inf' is not a number"_s;
        QTest::addRow("hex value") << QStringList{u"set"_s, u"ramp=0x10"_s}
                                   << u"ramp: '0x10' is not a number"_s;
        QTest::addRow("key twice") << QStringList{u"set"_s, u"speed=1"_s, u"speed=2"_s}
                                   << u"speed is given more than once"_s;
        QTest::addRow("id fraction") << QStringList{u"--id"_s, u"1.5"_s, u"read"_s}
                                     << u"'1.5' must be a whole number"_s;
        QTest::addRow("id hex") << QStringList{u"--id"_s, u"0x05"_s, u"read"_s}
                                << u"'0x05' is not a number"_s;
        QTest::addRow("set-id fraction") << QStringList{u"set-id"_s, u"6.6"_s}
                                         << u"'6.6' must be a whole number"_s;
        // Carries its own --port, so the helper leaves out the board's link.
        QTest::addRow("port 0") << QStringList{u"--port"_s, u"0"_s, u"read"_s}
                                << u"port numbers start at 1"_s;
        QTest::addRow("empty ids") << QStringList{u"scan"_s, u"--ids"_s, u""_s} << u"--ids"_s;
        // 189 and 190 are BD and BE, the codes that take the ID's place in SetId and ReadId. A
        // scan leaves them out, so this range has nothing left to ask.
        QTest::addRow("only identity ids") << QStringList{u"scan"_s, u"--ids"_s, u"189-190"_s}
                                           << u"no ID to try"_s;
        QTest::addRow("empty backup path") << QStringList{u"backup"_s, u""_s}
                                           << u"backup takes a file name"_s;
        QTest::addRow("empty restore path") << QStringList{u"restore"_s, u""_s}
                                            << u"restore takes a file name"_s;
        QTest::addRow("timeout twice")
            << QStringList{u"--timeout"_s, u"500"_s, u"--timeout"_s, u"600"_s, u"read"_s}
            << u"more than once"_s;
        QTest::addRow("timeout too short") << QStringList{u"--timeout"_s, u"60"_s, u"read"_s}
                                           << u"at least 79 ms"_s;
        QTest::addRow("retries") << QStringList{u"--retries"_s, u"1.5"_s, u"read"_s}
                                 << u"--retries takes 0 to 10"_s;
        // The angle is sent in hundredths: 2.55 is 255, the largest value of one byte, and 2.56
        // would need 256.
        QTest::addRow("step angle") << QStringList{u"set"_s, u"step_angle=2.56"_s}
                                    << u"step_angle out of range (0 to 2.55"_s;
        // 16777216 is 2 to the power of 24, one more than three bytes can hold.
        QTest::addRow("distance") << QStringList{u"set"_s, u"distance=16777216"_s}
                                  << u"distance out of range (0 to 16777215"_s;
        QTest::addRow("negative") << QStringList{u"set"_s, u"subdivision=-1"_s}
                                  << u"subdivision out of range"_s;
        QTest::addRow("mode") << QStringList{u"set"_s, u"run_mode=256"_s}
                              << u"run_mode out of range"_s;
        QTest::addRow("not a number")
            << QStringList{u"set"_s, u"speed=fast"_s} << u"speed: 'fast' is not a number"_s;
        QTest::addRow("direction")
            << QStringList{u"set"_s, u"direction=up"_s} << u"direction takes forward or reverse"_s;
        QTest::addRow("unknown key")
            << QStringList{u"set"_s, u"sped=3"_s} << u"unknown key 'sped'"_s;
        // The board ID is not changed through set; the message has to point to the command that
        // does it.
        QTest::addRow("id") << QStringList{u"set"_s, u"id=3"_s} << u"set-id"_s;
        QTest::addRow("no pair") << QStringList{u"set"_s, u"speed"_s} << u"is not KEY=VALUE"_s;
        QTest::addRow("unknown command") << QStringList{u"spin"_s} << u"unknown command 'spin'"_s;
        QTest::addRow("led word") << QStringList{u"led"_s, u"bright"_s} << u"led takes on or off"_s;
        QTest::addRow("extra argument")
            << QStringList{u"run"_s, u"now"_s} << u"run takes no arguments"_s;
        QTest::addRow("option elsewhere")
            << QStringList{u"read"_s, u"--save"_s} << u"--save does not apply to read"_s;
        QTest::addRow("timeout") << QStringList{u"--timeout"_s, u"0"_s, u"read"_s}
                                 << u"--timeout"_s;
        QTest::addRow("id range") << QStringList{u"--id"_s, u"256"_s, u"read"_s}
                                  << u"256 is out of range (0 to 255)"_s;
        // An ID equal to an identity code would turn an ordinary command into a frame that reads
        // as SetId or ReadId, so it is refused both as an address and, in the next row, as a new
        // ID.
        QTest::addRow("identity code")
            << QStringList{u"--id"_s, u"190"_s, u"run"_s} << u"ID 190 (BE) cannot be used"_s;
        QTest::addRow("set-id code")
            << QStringList{u"set-id"_s, u"189"_s} << u"ID 189 (BD) cannot"_s;
        QTest::addRow("scan range")
            << QStringList{u"scan"_s, u"--ids"_s, u"9-3"_s} << u"the range 9-3 runs backwards"_s;
    }
    void setRefusesBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QVERIFY(m_board->start(m_link));
        const Run r = pelx(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("pelx: ")) && r.err.contains(message),
                 qPrintable(r.err));
        // Exactly one line: the refusal comes without a usage text or a second message after it.
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY(r.out.isEmpty());
        // Scripts get the failure as JSON too.
        const QJsonObject json = pelx(QStringList{QStringLiteral("--json")} + arguments).json();
        QCOMPARE(json.value(u"status").toInt(), 2);
        QCOMPARE(json.value(u"ok").toBool(true), false);
        QVERIFY(json.value(u"error").toString().contains(message));
        // A script can tell which command and board the failure belongs to even though nothing was
        // sent.
        QVERIFY(json.contains(u"command") && json.contains(u"id"));
        QCOMPARE(framesReceived(settledLog(*m_board)), QStringList{});
    }

    // The test plays the board: each wrong answer is exit 1 with the bytes and what was wrong;
    // nothing is reported as good.
    void wrongAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        const QByteArray read = QByteArray::fromHex("FFAA01030F00000000BC");
        QByteArray otherId = startValuesBlock();
        otherId[31] = 5;
        QTest::addRow("garbage") << QStringList{u"read"_s} << read
                                 << QByteArray::fromHex("0102030405060708")
                                 << u"is wrong: no reply header FF EF in 8 bytes: 01 02 03 04 05 "
                                    u"06 07 08"_s;
        QTest::addRow("stop without header")
            << QStringList{u"stop"_s} << QByteArray::fromHex("FFAA01030600000000B3")
            << QByteArray::fromHex("9AEF01030600000000F8") << u"no reply header FF EF"_s;
        QTest::addRow("block for another ID")
            << QStringList{u"read"_s} << read << otherId
            << u"the parameter block names ID 5, not 1: garbled, or another board answered"_s;
        QTest::addRow("block cut short")
            << QStringList{u"read"_s} << read << startValuesBlock().left(30)
            << u"is incomplete: 30 of 37 bytes; raise --timeout"_s;
        QTest::addRow("block one byte short")
            << QStringList{u"read"_s} << read << startValuesBlock().left(36)
            << u"is incomplete: 36 of 37 bytes"_s;
        // The first reply is wrong, the last is the right start: cut short is what to fix.
        QTest::addRow("wrong reply, then a block cut short")
            << QStringList{u"read"_s} << read
            << QByteArray::fromHex("FFEF01030900000000FB") + startValuesBlock().left(30)
            << u"is incomplete: 30 of 37 bytes"_s;
        QTest::addRow("input status") << QStringList{u"inputs"_s}
                                      << QByteArray::fromHex("FFAA01000C05080000C3")
                                      << QByteArray::fromHex("FFEF01000C08120000")
                                      << u"input status 12 is none of 00, 0F, F0, FF"_s;
    }
    void wrongAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        PtyPair line;
        QVERIFY(line.isValid());
        QProcess p;
        p.start(QStringLiteral(PELX_PROGRAM),
                QStringList{u"--port"_s, line.slavePath(), u"--timeout"_s,
                            QString::number(kAnswerMs), u"--retries"_s, u"0"_s, u"--json"_s} +
                    arguments);
        QVERIFY(p.waitForStarted(kRunMs));
        QCOMPARE(readFrame(line, p), frame);
        line.write(answer);
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json.value(u"ok").toBool(true), false);
        QCOMPARE(json.value(u"status").toInt(), 1);
        QVERIFY(!json.contains(u"parameters") && !json.contains(u"answer"));
    }

    // A line that garbles bytes: every command that reads the board is either right or fails,
    // never ok with other values; --once may pass a garbled value, but never as verified.
    void noisyLineNeverPassesWrongValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("read") << QStringList{u"read"_s};
        QTest::addRow("read-id") << QStringList{u"read-id"_s};
        QTest::addRow("scan") << QStringList{u"scan"_s, u"--ids"_s, u"1"_s};
        QTest::addRow("once read") << QStringList{u"--once"_s, u"read"_s};
    }
    void noisyLineNeverPassesWrongValues()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(m_board->start(m_link, {u"--corrupt-bytes"_s, u"0.02"_s, u"--seed"_s, u"5"_s}));
        const ParameterValues board; // the virtual board starts with the window's start values
        const bool once = arguments.contains(u"--once"_s);
        int ok = 0;
        for (int i = 0; i < 12; ++i) {
            const Run r =
                pelx(QStringList{u"--json"_s, u"--timeout"_s, u"200"_s} + arguments);
            const QJsonObject json = r.json();
            QCOMPARE(json.value(u"ok").toBool(), r.status == 0);
            if (r.status != 0) {
                QCOMPARE(r.status, 1);
                continue;
            }
            ++ok;
            if (json.contains(u"board_id"))
                QCOMPARE(json.value(u"board_id").toInt(), 1);
            QJsonObject parameters = json.value(u"parameters").toObject();
            if (json.contains(u"boards")) {
                QCOMPARE(json.value(u"boards").toArray().size(), 1);
                parameters = json.value(u"boards")[0].toObject().value(u"parameters").toObject();
            }
            if (once) {
                QCOMPARE(json.value(u"verified"), QJsonValue(false));
                continue;
            }
            for (const ParameterRow &row : kParameterTable) {
                const QString key = KeyName(row.key);
                if (parameters.isEmpty())
                    break;
                if (row.key == ParameterKey::Direction)
                    QCOMPARE(parameters.value(key).toString(), u"forward"_s);
                else
                    QCOMPARE(parameters.value(key).toDouble(), Value(board, row.key));
            }
        }
        QVERIFY(ok > 0); // the line is noisy, not dead
        QVERIFY(settledLog(*m_board).contains(u"corrupted"_s));
    }

    // Bytes left on the line by an earlier answer are drained or skipped, and said in the trace.
    void staleTailIsSkipped()
    {
        QVERIFY(m_board->start(m_link));
        // Queues eleven bytes that belong to no answer; none is FF, so none can be taken for the
        // start of a header.
        QCOMPARE(m_board->control(u"stale 00 00 1D 00 00 01 00 00 00 00 C4"_s),
                 u"ok stale 11 bytes"_s);
        const Run r = pelx({u"--trace"_s, u"read"_s});
        QCOMPARE(r.status, 0);
        // Which message appears depends on timing. Bytes that arrive before the request is sent
        // are discarded then; later ones are skipped in front of the header. Either is right,
        // provided the values below are.
        QVERIFY2(r.err.contains(u"from an earlier answer: discarded"_s) ||
                     r.err.contains(u"bytes in front of the answer"_s),
                 qPrintable(r.err));
        QVERIFY(r.out.contains(u"speed 200\n"_s));
    }

    // The default wait is the line time of a frame and of the parameter block, plus 150 ms.
    void defaultTimeout()
    {
        QProcess p;
        // Started directly, because the helper would add --timeout and hide the default. --help
        // needs no port, so no board is running yet.
        p.start(QStringLiteral(PELX_PROGRAM), {u"--help"_s});
        QVERIFY(p.waitForFinished(kRunMs));
        // 199 is 150 plus 49 ms of line time for 47 bytes: a frame of 10 and a block of 37. The
        // number changes if any of those lengths or the line speed does.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(u"(default 199 ms)"_s));
        QVERIFY(m_board->start(m_link));
        QProcess read;
        read.start(QStringLiteral(PELX_PROGRAM), {u"-p"_s, m_link, u"-j"_s, u"read-id"_s});
        QVERIFY(read.waitForFinished(kRunMs));
        const QJsonObject json = QJsonDocument::fromJson(read.readAllStandardOutput()).object();
        // Compares the wait pelx reports for a real run with the one in the help text. The exit
        // status is not looked at.
        QCOMPARE(json.value(u"timeout_ms").toInt(), 199);
    }

    // PELX_PORT stands in for --port; -q leaves only the data.
    void portFromEnvironmentAndQuiet()
    {
        QVERIFY(m_board->start(m_link));
        QProcess p;
        // Starts from the current environment and adds to it; a bare one would leave the child
        // without the variables it may need to run. The helper is not used, as it would supply
        // --port.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PELX_PORT"_s, m_link);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PELX_PROGRAM), {u"-q"_s, u"stop"_s});
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("FF EF 01 03 06 00 00 00 00 F8\n"));
        // Empty, so -q drops everything pelx would say on stderr in a good run.
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    // Scan never addresses the identity codes, and says what the retries found.
    void scanSkipsIdentityCodes()
    {
        QVERIFY(m_board->start(m_link, {u"--id"_s, u"188"_s}));
        const Run r = pelx({u"--timeout"_s, u"100"_s, u"--json"_s, u"scan"_s, u"--ids"_s,
                            u"186-192"_s});
        QCOMPARE(r.status, 0);
        const QStringList frames = framesReceived(settledLog(*m_board));
        QCOMPARE(frames.size(), 6); // the five IDs, and 188 again for the second copy
        for (const QString &f : frames)
            QVERIFY2(!f.startsWith(u"FF AA BD"_s) && !f.startsWith(u"FF AA BE"_s), qPrintable(f));
        QCOMPARE(r.json().value(u"boards").toArray().size(), 1);
        QCOMPARE(r.json().value(u"boards").toArray()[0].toObject().value(u"id").toInt(), 188);
    }

    // Backup targets: only a regular file (or none yet) is written, whole; - is stdout; a write
    // that fails leaves the old file as it was.
    void backupTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("fifo") << u"fifo"_s << 2 << u"not a regular file"_s;
        QTest::addRow("directory") << u"directory"_s << 2 << u"is a directory"_s;
        QTest::addRow("device") << u"device"_s << 2 << u"not a regular file"_s;
        QTest::addRow("stdout") << u"stdout"_s << 0 << u""_s;
        QTest::addRow("write fails") << u"full"_s << 1 << u"File too large"_s;
        QTest::addRow("no folder") << u"nofolder"_s << 1 << u"cannot write"_s;
        QTest::addRow("symlink") << u"symlink"_s << 0 << u"wrote"_s;
    }
    void backupTargets()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(m_board->start(m_link));
        QString target = path(u"board.json"_s);
        const QByteArray old = "the old backup\n";
        std::function<void(QProcess &)> prepare;
        if (kind == u"fifo"_s) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == u"directory"_s) {
            QVERIFY(QDir().mkdir(target));
        } else if (kind == u"device"_s) {
            target = u"/dev/null"_s;
        } else if (kind == u"stdout"_s) {
            target = u"-"_s;
        } else if (kind == u"nofolder"_s) {
            target = path(u"missing/board.json"_s);
        } else if (kind == u"symlink"_s) {
            QFile f(path(u"real.json"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            QVERIFY(QFile::link(path(u"real.json"_s), target));
        } else {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            // A file size limit makes the write fail, as a full disk does; its signal must not
            // end pelx.
            prepare = [](QProcess &p) {
                p.setChildProcessModifier([] {
                    ::signal(SIGXFSZ, SIG_DFL);
                    const rlimit limit{200, 200};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                });
            };
        }
        const QStringList json = kind == u"stdout"_s ? QStringList{} : QStringList{u"--json"_s};
        const Run r = pelx(json + QStringList{u"backup"_s, target}, {}, prepare);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (kind == u"full"_s || kind == u"symlink"_s)
            QCOMPARE(r.json().value(u"saved"), QJsonValue(status == 0));
        const QStringList frames = framesReceived(settledLog(*m_board));
        if (status == 2)
            QCOMPARE(frames, QStringList{});
        if (kind == u"stdout"_s) {
            const auto parsed = ParseParameterFile(r.out.toUtf8());
            QVERIFY(std::holds_alternative<ParameterFile>(parsed));
        }
        if (kind == u"full"_s) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
            QCOMPARE(QDir(m_dir->path()).entryList({u"*board.json*"_s}, QDir::Files | QDir::Hidden),
                     (QStringList{u"board.json"_s}));
        }
        if (kind == u"fifo"_s)
            QVERIFY(!QFileInfo(target).isFile());
        // The link stays a link; the file it points to gets the new content.
        if (kind == u"symlink"_s) {
            QVERIFY(QFileInfo(target).isSymLink());
            QFile f(path(u"real.json"_s));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(std::holds_alternative<ParameterFile>(ParseParameterFile(f.readAll())));
        }
    }

    // Parameter files restore only when their meaning is certain; - reads stdin.
    void restoreFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The default values serialized by pelx's own code, so the rows differ from a good file in
        // one respect each.
        const QByteArray good = SerializeParameterFile(ParameterFile{});
        const QJsonObject root = QJsonDocument::fromJson(good).object();
        // Returns the good file with one top-level key replaced, or removed when the value is
        // Undefined. It works on a copy, so the rows do not affect each other.
        const auto changed = [&](const QString &key, const QJsonValue &value) {
            QJsonObject o = root;
            if (value.isUndefined())
                o.remove(key);
            else
                o.insert(key, value);
            return QJsonDocument(o).toJson();
        };
        // What a Windows editor may leave: a UTF-8 byte order mark in front and CRLF line ends.
        // Neither changes the meaning, so the file is accepted.
        QByteArray crlf = good;
        crlf.replace("\n", "\r\n");
        QTest::addRow("BOM and CRLF") << "\xEF\xBB\xBF" + crlf << 0 << u""_s;
        QByteArray twice = good;
        // Edited as text, because a QJsonObject cannot hold the same key twice. The check after it
        // makes sure the replacement found its place; if the serializer's spacing changed, the row
        // would otherwise test the unchanged good file.
        twice.replace("\"speed\": 200", "\"speed\": 200, \"speed\": 300");
        QVERIFY(twice != good);
        QTest::addRow("key twice") << twice << 2 << u"\"speed\" is given more than once"_s;
        QTest::addRow("no version") << changed(u"version"_s, QJsonValue::Undefined) << 2
                                    << u"has no format version"_s;
        QTest::addRow("text version") << changed(u"version"_s, u"1"_s) << 2
                                      << u"version is not a number"_s;
        QJsonObject parameters = root.value(u"parameters").toObject();
        // 200.5 is a proper JSON number, so the parser has no objection; the refusal has to come
        // from the rule for whole-number values.
        parameters.insert(u"speed"_s, 200.5);
        const QByteArray fraction = changed(u"parameters"_s, parameters);
        QTest::addRow("fraction") << fraction << 2 << u"\"speed\" must be a whole number"_s;
        // Refused for its size and not for its contents: the message has to say "larger than",
        // where a parser would complain about the text.
        QTest::addRow("50 MB of garbage") << QByteArray(50 * 1024 * 1024, 'x') << 2
                                          << u"larger than"_s;
        // The message "-" is not an error text here. It tells restoreFiles to feed the contents
        // through standard input; since the status is 0, it is not compared with stderr.
        QTest::addRow("stdin") << good << 0 << u"-"_s;
        QTest::addRow("fifo") << QByteArray() << 2 << u"not a regular file"_s;
    }
    void restoreFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(m_board->start(m_link));
        QString file = path(u"profile.json"_s);
        std::function<void(QProcess &)> prepare;
        if (QByteArray(QTest::currentDataTag()) == "fifo") {
            // Without a writer, opening the FIFO for reading would block, so pelx has to recognise
            // it beforehand.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (message == u"-"_s) {
            file = u"-"_s;
            const QString source = path(u"stdin.json"_s);
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
            // `source` is captured by value because the lambda is called after this block has
            // ended. The file object is gone by then too, which has flushed the contents.
            prepare = [source](QProcess &p) { p.setStandardInputFile(source); };
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        const Run r = pelx({u"restore"_s, file}, {}, prepare);
        QCOMPARE(r.status, status);
        // The rows that succeed are judged by status alone; backupThenRestore checks the values
        // that arrive.
        if (status != 0) {
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QCOMPARE(framesReceived(settledLog(*m_board)), QStringList{});
        }
    }

    // The test plays the board through the first read and MotorSetup, then leaves
    // SetStartFrequency unanswered and interrupts or unplugs: the summary and the JSON say what
    // was sent and what was not.
    void restoreCutShort_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("SIGINT") << u"SIGINT"_s << 130 << u"interrupted during restore"_s;
        QTest::addRow("SIGTERM") << u"SIGTERM"_s << 143 << u"interrupted during restore"_s;
        // The terminal or the reader of stdout went away: ended as an interrupt, not killed.
        QTest::addRow("SIGHUP") << u"SIGHUP"_s << 129 << u"interrupted during restore"_s;
        QTest::addRow("SIGPIPE") << u"SIGPIPE"_s << 141 << u"interrupted during restore"_s;
        // Any other signal that would end it without a fault of its own: Ctrl+\, a stray one.
        QTest::addRow("SIGQUIT") << u"SIGQUIT"_s << 131 << u"interrupted during restore"_s;
        QTest::addRow("SIGUSR1") << u"SIGUSR1"_s << 138 << u"interrupted during restore"_s;
        QTest::addRow("port lost") << u"unplug"_s << 3 << u"the board went away during restore"_s;
    }
    void restoreCutShort()
    {
        QFETCH(QString, how);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString file = path(u"profile.json"_s);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(SerializeParameterFile(ParameterFile{}));
        }
        PtyPair line;
        QVERIFY(line.isValid());
        // pelx must not inherit the board's side, or closing it would not hang the line up.
        QCOMPARE(::fcntl(line.masterFd(), F_SETFD, FD_CLOEXEC), 0);
        QProcess p;
        p.start(QStringLiteral(PELX_PROGRAM),
                {u"--port"_s, line.slavePath(), u"--timeout"_s, u"30000"_s, u"--json"_s,
                 u"restore"_s, file});
        QVERIFY(p.waitForStarted(kRunMs));
        const QByteArray read = QByteArray::fromHex("FFAA01030F00000000BC");
        for (int copy = 0; copy < 2; ++copy) {
            QCOMPARE(readFrame(line, p), read);
            line.write(startValuesBlock());
        }
        const QByteArray motorSetup = readFrame(line, p);
        QCOMPARE(motorSetup.toHex(' ').left(14), QByteArray("ff aa 01 03 01"));
        line.write(QByteArray::fromHex("FFEF") + motorSetup.mid(2, 7) + '\0');
        QCOMPARE(readFrame(line, p).toHex(' ').left(14), QByteArray("ff aa 01 03 04"));
        if (how == u"unplug"_s)
            line.closeMaster();
        else
            ::kill(static_cast<pid_t>(p.processId()), status - 128); // the row: 128 + its signal
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message + u": sent MotorSetup, SetStartFrequency, not sent SetSpeed, "
                                        u"SetDistance, SetHoming, SetRunMode, SetStopMode, "
                                        u"SetTriggerMode"_s),
                 qPrintable(err));
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json.value(u"status").toInt(), status);
        QCOMPARE(json.value(u"command").toString(), u"restore"_s);
        QCOMPARE(json.value(u"sent").toArray().size(), 2);
        QCOMPARE(json.value(u"not_sent").toArray().size(), 6);
    }

    // A board that goes away mid-scan: exit 3, with the boards found before it in the JSON.
    void scanPortLost()
    {
        PtyPair line;
        QVERIFY(line.isValid());
        QCOMPARE(::fcntl(line.masterFd(), F_SETFD, FD_CLOEXEC), 0);
        QProcess p;
        p.start(QStringLiteral(PELX_PROGRAM), {u"--port"_s, line.slavePath(), u"--timeout"_s,
                                               u"5000"_s, u"--json"_s, u"scan"_s, u"--ids"_s,
                                               u"1-5"_s});
        QVERIFY(p.waitForStarted(kRunMs));
        for (int copy = 0; copy < 2; ++copy) {
            QCOMPARE(readFrame(line, p), QByteArray::fromHex("FFAA01030F00000000BC"));
            line.write(startValuesBlock());
        }
        QCOMPARE(readFrame(line, p), QByteArray::fromHex("FFAA02030F00000000BD"));
        line.closeMaster();
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitCode(), 3);
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json.value(u"status").toInt(), 3);
        QCOMPARE(json.value(u"boards").toArray().size(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(u"the port was lost"_s));
    }

    // A step angle between hundredths is sent as the window rounds it, and the report says so.
    void stepAngleSaysWhatIsSent()
    {
        QVERIFY(m_board->start(m_link));
        // 0.904 is 90.4 hundredths and goes out as 90, which is 0.9. Unlike a fraction in a
        // whole-number value, such as distance=1600.4, this is not refused: the run succeeds and
        // reports the rounding on stderr and in JSON.
        const Run r = pelx({u"--json"_s, u"set"_s, u"step_angle=0.904"_s});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(u"step_angle 0.904 is sent as 0.9"_s), qPrintable(r.err));
        const QJsonArray rounded = r.json().value(u"rounded").toArray();
        QCOMPARE(rounded.size(), 1);
        QCOMPARE(rounded[0].toObject().value(u"sent").toDouble(), 0.9);
        QCOMPARE(m_board->state().value(u"angle_code"_s), u"90"_s);
    }

    // scan's line for a board gives every value in its place: a board whose values all differ.
    void scanLineGivesEachValue()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {},
                           "subdivision=16\nangle_code=90\nstart_frequency=80\ndirection=0\n"
                           "ramp_frequency=30\nspeed=450\ndistance=70000\nhoming=1\n"
                           "run_mode=3\nstop_mode=2\ntrigger_mode=4\n"));
        const Run r = pelx({u"scan"_s, u"--ids"_s, u"1"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, u"  1  subdivision 16, step angle 0.9, distance 70000, reverse, start 80 "
                        u"Hz, ramp 30 Hz, speed 450 RPM, modes homing 1, run 3, stop 2, "
                        u"trigger 4\n"_s);
    }

    // An interrupted scan keeps the boards it found, in its JSON document and its lines.
    void interruptedScanKeepsBoards()
    {
        QVERIFY(m_board->start(m_link));
        QProcess p;
        // Forty-one IDs with a second for each silent one keep the scan running long enough to be
        // interrupted.
        p.start(QStringLiteral(PELX_PROGRAM), {u"--port"_s, m_link, u"--timeout"_s, u"1000"_s,
                                               u"--json"_s, u"scan"_s, u"--ids"_s, u"0-40"_s});
        QVERIFY(p.waitForStarted(kRunMs));
        // The question to ID 3 shows that IDs 0 to 2 are done, with board 1 among them. Nobody
        // answers ID 3, so the signal comes while pelx is waiting.
        QVERIFY(m_board->waitLog(u"rx FF AA 03 03 0F"_s));
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitCode(), 130);
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json.value(u"status").toInt(), 130);
        QCOMPARE(json.value(u"boards").toArray().size(), 1);
        QCOMPARE(json.value(u"boards").toArray()[0].toObject().value(u"id").toInt(), 1);
    }

    // A value the board acknowledges but does not take is named, and the run fails.
    void setValueTheBoardRefuses()
    {
        QVERIFY(m_board->start(m_link));
        // From here on the board acknowledges a speed but keeps its old one, so only the read-back
        // can tell that it did not arrive.
        QCOMPARE(m_board->control(QStringLiteral("refuse speed")),
                 QStringLiteral("ok refuse speed"));
        const Run r = pelx({u"set"_s, u"speed=300"_s, u"ramp=25"_s, u"--save"_s});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("did not take speed: sent 300, it reports 200")),
                 qPrintable(r.err));
        // The new ramp was taken, so it must not be named along with the speed.
        QVERIFY(!r.err.contains(QStringLiteral("ramp")));
        QVERIFY(!r.out.contains(QStringLiteral("saved"))); // a differing read-back is not stored
        // The frame with command 0E is the one that stores the values. It must not appear, or the
        // board would keep a set of values that differs from what was asked for.
        QVERIFY(!framesReceived(settledLog(*m_board)).contains(u"FF AA 01 03 0E 00 00 00 00 BB"_s));
    }

    // Backup from one board, restore to a second board with other values: the read-back equals
    // the first board's values, stored by --save; the ID is left alone.
    void backupThenRestore()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {}, kOtherValues));
        const QString file = path(QStringLiteral("profile.json"));
        const Run backup = pelx({u"backup"_s, file});
        QCOMPARE(backup.status, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto parsed = ParseParameterFile(f.readAll());
        QVERIFY(std::holds_alternative<ParameterFile>(parsed));
        const ParameterFile profile = std::get<ParameterFile>(parsed);
        // The parser works on the file by itself, so this also shows that what backup wrote can be
        // read back without pelx running.
        QCOMPARE(profile.values.speed, 450.0);
        QCOMPARE(profile.source.program, QStringLiteral("pelx"));
        QCOMPARE(profile.source.id, 1);
        QVERIFY(profile.source.created.isValid());

        BoardProcess fresh;
        // The second board has factory values and another ID, 3 instead of 1, so both a value left
        // over and an ID taken from the file would show in the read-back.
        QVERIFY(fresh.start(path(QStringLiteral("com2")),
                            {u"--id"_s, u"3"_s, u"--state"_s, path(QStringLiteral("com2.state"))}));
        const Run restore = pelx({u"--id"_s, u"3"_s, u"--json"_s, u"restore"_s, file, u"--save"_s},
                                 path(QStringLiteral("com2")));
        QCOMPARE(restore.status, 0);
        // restore sends its full set of eight commands.
        QCOMPARE(restore.json().value(u"sent").toArray().size(), 8);
        QCOMPARE(restore.json().value(u"saved").toBool(), true);
        const Run readBack = pelx({u"--id"_s, u"3"_s, u"read"_s}, path(QStringLiteral("com2")));
        // All values are those of the first board, but the last line is still id 3: without
        // --with-id the ID in the file is not applied.
        QCOMPARE(readBack.out, QStringLiteral("subdivision 16\nstep_angle 0.9\ndistance 70000\n"
                                              "direction reverse\nstart_frequency 80\nramp 30\n"
                                              "speed 450\nhoming 1\nrun_mode 3\nstop_mode 2\n"
                                              "trigger_mode 1\nid 3\n"));
        QFile stored(path(QStringLiteral("com2.state")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("speed=450\n"));
        QVERIFY(fresh.stop());
    }

    // A value the board does not take is reported by name, with the other values verified.
    void restoreReportsRefusedValue()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {}, kOtherValues));
        const QString file = path(QStringLiteral("profile.json"));
        QCOMPARE(pelx({u"backup"_s, file}).status, 0);
        BoardProcess fresh;
        // Factory values, so the distance here is 1600 while the file has 70000.
        QVERIFY(fresh.start(path(QStringLiteral("com2"))));
        QCOMPARE(fresh.control(QStringLiteral("refuse distance")),
                 QStringLiteral("ok refuse distance"));
        const Run r =
            pelx({u"--json"_s, u"restore"_s, file, u"--save"_s}, path(QStringLiteral("com2")));
        QCOMPARE(r.status, 1);
        const QJsonArray mismatches = r.json().value(u"mismatches").toArray();
        // One entry and no more: all the other values were taken and are not listed.
        QCOMPARE(mismatches.size(), 1);
        QCOMPARE(mismatches[0].toObject().value(u"key").toString(), QStringLiteral("distance"));
        QCOMPARE(mismatches[0].toObject().value(u"sent").toDouble(), 70000.0);
        QCOMPARE(mismatches[0].toObject().value(u"board").toDouble(), 1600.0);
        QVERIFY(r.err.contains(QStringLiteral("did not take distance")));
        // With true as the fallback a missing key would fail: the JSON has to say outright that
        // --save was not carried out.
        QCOMPARE(r.json().value(u"saved").toBool(true), false);
        QVERIFY(fresh.stop());
    }

    // Files that are not a parameter file of this version, or hold an ID no frame may carry:
    // exit 2, nothing sent, also with --with-id.
    void restoreRefusesBadFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        QTest::addRow("not json") << QByteArray("{\"format\": ") << u"JSON"_s;
        QTest::addRow("other version")
            << QByteArray(R"({"format": "pelx-parameters", "version": 2, "parameters": {}})")
            << u"version 2"_s;
        QTest::addRow("missing key")
            << QByteArray(R"({"format": "pelx-parameters", "version": 1, "parameters": {}})")
            << u"subdivision"_s;
        // SetId 189 would reach every board on the line: --with-id never gets to send it.
        ParameterFile identity;
        identity.values.deviceId = 189;
        QTest::addRow("--with-id to ID 189")
            << SerializeParameterFile(identity) << u"ID 189 (BD) cannot be used"_s;
    }
    void restoreRefusesBadFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QVERIFY(m_board->start(m_link));
        const QString file = path(QStringLiteral("bad.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();
        const Run r = pelx({u"restore"_s, file, u"--with-id"_s});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(framesReceived(settledLog(*m_board)), QStringList{});
        QCOMPARE(pelx({u"restore"_s, path(QStringLiteral("missing.json"))}).status, 2);
    }

    // --with-id gives the board the file's ID after the values, then stores under the new ID.
    void restoreWithId()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1")));
        const QString file = path(QStringLiteral("profile.json"));
        QCOMPARE(pelx({u"backup"_s, file}).status, 0);
        QByteArray text;
        {
            // The block closes the file after reading, before it is opened again for writing.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            text = f.readAll();
        }
        auto parsed = std::get<ParameterFile>(ParseParameterFile(text));
        // The backup carries the board's own ID 1. With 9 in the file the two runs below can be
        // told apart: the first must ignore it and the second must apply it.
        parsed.values.deviceId = 9;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SerializeParameterFile(parsed));
        // Closed so that the new contents are on disk for both restores.
        f.close();

        QCOMPARE(pelx({u"restore"_s, file}).status, 0);
        QCOMPARE(m_board->state().value(QStringLiteral("id")), QStringLiteral("1"));
        // After the ID change the board answers to 9, so the store command and the read-back have
        // to use the new ID; with the old one they would get no answer.
        const Run r = pelx({u"restore"_s, file, u"--with-id"_s, u"--save"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(m_board->state().value(QStringLiteral("id")), QStringLiteral("9"));
        QFile stored(path(QStringLiteral("com1.state")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("id=9\n"));
    }

    // A three-board bus: scan finds exactly those IDs; two boards sharing an ID are flagged.
    void scanBus_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QList<int>>("clashes");
        QTest::addRow("three boards") << u"1,2,7"_s << QList<int>{1, 2, 7} << QList<int>{};
        QTest::addRow("two share 2") << u"1,2,2"_s << QList<int>{1} << QList<int>{2};
    }
    void scanBus()
    {
        QFETCH(QString, ids);
        QFETCH(QList<int>, found);
        QFETCH(QList<int>, clashes);
        QVERIFY(m_board->start(m_link, {u"--ids"_s, ids}));
        // A list with a range and single IDs, as a line script names the IDs it expects.
        const Run r = pelx({u"--json"_s, u"scan"_s, u"--ids"_s, u"0-3,7,9"_s});
        QCOMPARE(r.status, clashes.isEmpty() ? 0 : 1);
        QList<int> boards;
        for (const QJsonValue &b : r.json().value(u"boards").toArray())
            boards << b.toObject().value(u"id").toInt();
        QCOMPARE(boards, found);
        QList<int> flagged;
        for (const QJsonValue &c : r.json().value(u"clashes").toArray())
            flagged << c.toInt();
        QCOMPARE(flagged, clashes);
        if (!clashes.isEmpty())
            QVERIFY(r.err.contains(QStringLiteral("possible ID clash")));
        // A read of the shared ID is told the same cause.
        for (const int id : clashes) {
            const Run read = pelx({u"--id"_s, QString::number(id), u"read"_s});
            QCOMPARE(read.status, 1);
            QVERIFY2(read.err.contains(u"two boards"_s) && read.err.contains(u"ID %1"_s.arg(id)),
                     qPrintable(read.err));
        }
    }

    // Each board of a bus has its own parameters and its own section of the state file.
    void busBoardsKeepTheirOwnValues()
    {
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {u"--ids"_s, u"1,2,7"_s}));
        // Changes and stores one board of the three; the next two runs check that board 1 kept its
        // 200 and board 7 took 321.
        QCOMPARE(pelx({u"--id"_s, u"7"_s, u"set"_s, u"speed=321"_s, u"--save"_s}).status, 0);
        QCOMPARE(pelx({u"--id"_s, u"1"_s, u"read"_s}).out.contains(QStringLiteral("speed 200\n")),
                 true);
        QCOMPARE(pelx({u"--id"_s, u"7"_s, u"read"_s}).out.contains(QStringLiteral("speed 321\n")),
                 true);
        QVERIFY(m_board->stop());
        // No state text is passed, so the file stays as the bus left it. The values read
        // afterwards come from that file: 321 for ID 7 and still 200 for ID 2.
        QVERIFY(startBoard(*m_board, QStringLiteral("com1"), {u"--ids"_s, u"1,2,7"_s}));
        QVERIFY(pelx({u"--id"_s, u"7"_s, u"read"_s}).out.contains(QStringLiteral("speed 321\n")));
        QVERIFY(pelx({u"--id"_s, u"2"_s, u"read"_s}).out.contains(QStringLiteral("speed 200\n")));
    }

    // set-id sends SetId only when exactly one board answers ReadId cleanly.
    void setId()
    {
        QVERIFY(m_board->start(m_link, {u"--ids"_s, u"1,2"_s}));
        const Run refused = pelx({u"--timeout"_s, u"300"_s, u"set-id"_s, u"4"_s});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("set-id refused, nothing sent")),
                 qPrintable(refused.err));
        QVERIFY(!settledLog(*m_board).contains(QStringLiteral("rx FF AA BD")));
        QCOMPARE(pelx({u"--timeout"_s, u"300"_s, u"read-id"_s}).status, 1);
        QVERIFY(m_board->stop());

        QVERIFY(m_board->start(m_link));
        const Run r = pelx({u"--timeout"_s, u"300"_s, u"--json"_s, u"set-id"_s, u"4"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.json().value(u"old_id").toInt(), 1);
        QCOMPARE(m_board->state().value(QStringLiteral("id")), QStringLiteral("4"));
        QCOMPARE(pelx({u"--timeout"_s, u"300"_s, u"read-id"_s}).out, QStringLiteral("4\n"));
    }

    // Exit status 1 when the board is silent, 3 when the port cannot be opened.
    void boardAndPortFailures()
    {
        QVERIFY(m_board->start(m_link, {u"--drop"_s, u"1"_s}));
        const Run silent = pelx({u"--timeout"_s, u"100"_s, u"read"_s});
        QCOMPARE(silent.status, 1);
        // Nothing came: the ID, the wiring or the power, never the line.
        QVERIFY2(silent.err.contains(QStringLiteral("no answer from ID 1 to ReadParameters within "
                                                    "100 ms: check the ID, the wiring and the "
                                                    "power")),
                 qPrintable(silent.err));
        QVERIFY2(!silent.err.contains(QStringLiteral("line")), qPrintable(silent.err));
        const Run setSilent = pelx({u"--timeout"_s, u"100"_s, u"set"_s, u"speed=5"_s});
        QCOMPARE(setSilent.status, 1);
        // A restore to a board that does not answer sends nothing but its first read.
        const QString file = path(QStringLiteral("profile.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SerializeParameterFile(ParameterFile{}));
        f.close();
        const QStringList before = framesReceived(settledLog(*m_board));
        const Run restoreSilent = pelx({u"--timeout"_s, u"100"_s, u"restore"_s, file});
        QCOMPARE(restoreSilent.status, 1);
        QVERIFY(restoreSilent.err.contains(QStringLiteral("nothing was sent")));
        // Only reads: the first one and its retries.
        const QStringList after = framesReceived(settledLog(*m_board)).mid(before.size());
        QCOMPARE(after, QStringList(3, QStringLiteral("FF AA 01 03 0F 00 00 00 00 BC")));

        const Run missing = pelx({u"read"_s}, path(QStringLiteral("nothing-here")));
        QCOMPARE(missing.status, 3);
        QVERIFY(missing.err.contains(QStringLiteral("nothing-here")));

        // A port another program holds.
        MSComm holder;
        holder.setPortName(m_link);
        QVERIFY(holder.setPortOpen(true));
        const Run busy = pelx({u"read"_s});
        QCOMPARE(busy.status, 3);
        QVERIFY2(busy.err.contains(QStringLiteral("is in use by process %1 (")
                                       .arg(QCoreApplication::applicationPid())),
                 qPrintable(busy.err));

        // A plain file is no serial port.
        const QString plain = path(QStringLiteral("plain"));
        QFile f2(plain);
        QVERIFY(f2.open(QIODevice::WriteOnly));
        f2.close();
        const Run notPort = pelx({u"read"_s}, plain);
        QCOMPARE(notPort.status, 3);
        QVERIFY2(notPort.err.contains(QStringLiteral("not a serial port: ") + plain),
                 qPrintable(notPort.err));
    }

    // --rts-toggle on a port that switches no RTS (a pseudo-terminal has neither the driver's
    // RS-485 mode nor RTS): told on stderr, and the frames still go out and are answered.
    void rtsToggleOnAPortWithoutRts()
    {
        QVERIFY(m_board->start(m_link));
        const Run r = pelx({u"--rts-toggle"_s, u"read"_s});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(u"--rts-toggle: "_s + m_link + u" cannot switch RTS"_s),
                 qPrintable(r.err));
        QVERIFY(r.out.contains(u"speed "_s));
    }

    // A user outside the device's group is told which group to join.
    void permissionDeniedNamesTheGroup()
    {
        // chown to another group and setuid to another user need root. Without it the test is
        // skipped, not failed.
        if (::getuid() != 0)
            QSKIP("needs root, to take another user's part");
        const struct group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("no dialout group here");
        PtyPair line;
        QVERIFY(line.isValid());
        const QByteArray device = QFile::encodeName(line.slavePath());
        // Gives the terminal the usual rights of a serial port: owner root, group dialout, and
        // with mode 0660 no access for others.
        QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(device.constData(), 0660), 0);
        const Run r = pelx({u"read"_s}, line.slavePath(), [](QProcess &p) {
            p.setChildProcessModifier([] {
                // nobody, in no group
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        });
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(u"permission denied: add yourself to the dialout group (then log "
                                u"in again)"_s),
                 qPrintable(r.err));
    }

    // A port number maps as in the window, through PELX_COM<N>.
    void portNumber()
    {
        QVERIFY(m_board->start(m_link));
        // pelx inherits this process's environment, so the variable is set here and not on a
        // QProcess. It points port number 12 to the board's link.
        qputenv("PELX_COM12", m_link.toLocal8Bit());
        const Run r = pelx({u"read-id"_s}, QStringLiteral("12"));
        // Removed before the checks: a failing QCOMPARE returns from the function at once and
        // would leave the variable set for later tests.
        qunsetenv("PELX_COM12");
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("1\n"));
    }

    // The test plays the board through a run: each frame pelx sends gets the next answer.
    void answersOfTheTest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QByteArray otherSpeed = startValuesBlock();
        otherSpeed[23] = static_cast<char>(otherSpeed[23] ^ 1);
        const QByteArray id5 = QByteArray::fromHex("FFEFBE05000000000000B1");
        const QByteArray id7 = QByteArray::fromHex("FFEFBE07000000000000B3");
        QTest::addRow("scan: copies disagree")
            << QStringList{u"scan"_s, u"--ids"_s, u"1"_s}
            << QList<QByteArray>{startValuesBlock(), otherSpeed} << 1
            << u"ID 1: the copies of the parameter block from ID 1 do not agree"_s;
        QTest::addRow("read-id: two IDs") << QStringList{u"read-id"_s}
                                          << QList<QByteArray>{id5, id7} << 1
                                          << u"the answers to ReadId disagree (ID 5, then ID 7)"_s;
        QTest::addRow("read-id: twice alike")
            << QStringList{u"read-id"_s} << QList<QByteArray>{id5, id5} << 0 << u""_s;
    }
    void answersOfTheTest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, status);
        QFETCH(QString, message);
        PtyPair line;
        QVERIFY(line.isValid());
        QProcess p;
        p.start(QStringLiteral(PELX_PROGRAM),
                QStringList{u"--port"_s, line.slavePath(), u"--timeout"_s, u"300"_s,
                            u"--retries"_s, u"0"_s, u"--json"_s} +
                    arguments);
        QVERIFY(p.waitForStarted(kRunMs));
        for (const QByteArray &answer : answers) {
            QCOMPARE(readFrame(line, p).size(), 10);
            line.write(answer);
        }
        QVERIFY(p.waitForFinished(kRunMs));
        QCOMPARE(p.exitCode(), status);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json.value(u"ok").toBool(), status == 0);
        if (arguments.contains(u"scan"_s))
            QCOMPARE(json.value(u"disagree").toArray(), QJsonArray{1});
        if (status == 0)
            QCOMPARE(json.value(u"board_id").toInt(), 5);
    }

    // restore - reads its input to the end, a read that fails says so, and a file that is not
    // the same at the end of the read as at its start is refused.
    void restoreInput_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("pipe in two pieces") << u"pipe"_s << 0 << u""_s;
        QTest::addRow("read error") << u"directory"_s << 2
                                    << u"cannot read standard input: the read failed"_s;
        // A file the system makes as it is read: its size says 0 bytes, the read finds more.
        QTest::addRow("changing file") << u"proc"_s << 2 << u"changed while it was read"_s;
    }
    void restoreInput()
    {
        QFETCH(QString, how);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(m_board->start(m_link));
        // pelx must hold no copy of the writing end, or its input would never end.
        int pipeEnds[2] = {-1, -1};
        QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
        const QByteArray dir = QFile::encodeName(m_dir->path());
        QProcess p;
        p.setChildProcessModifier([&] {
            const int in = how == u"directory"_s ? ::open(dir.constData(), O_RDONLY) : pipeEnds[0];
            if (in < 0 || ::dup2(in, 0) != 0)
                ::_exit(99);
        });
        const QString file = how == u"proc"_s ? u"/proc/self/status"_s : u"-"_s;
        p.start(QStringLiteral(PELX_PROGRAM), {u"--port"_s, m_link, u"--timeout"_s,
                                               QString::number(kAnswerMs), u"restore"_s, file});
        QVERIFY(p.waitForStarted(kRunMs));
        if (how == u"pipe"_s) {
            const QByteArray text = SerializeParameterFile(ParameterFile{});
            const qsizetype half = text.size() / 2;
            QCOMPARE(::write(pipeEnds[1], text.constData(), static_cast<std::size_t>(half)),
                     half);
            // The second piece goes in only once pelx has taken the first one out of the pipe.
            int waiting = 1;
            while (waiting > 0 && p.state() == QProcess::Running)
                QCOMPARE(::ioctl(pipeEnds[0], FIONREAD, &waiting), 0);
            QCOMPARE(::write(pipeEnds[1], text.constData() + half,
                             static_cast<std::size_t>(text.size() - half)),
                     text.size() - half);
        }
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        QVERIFY(p.waitForFinished(kRunMs));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), status);
        QVERIFY2(err.contains(message) && !(status != 0 && err.contains(u"JSON"_s)),
                 qPrintable(err));
    }

    // A board that answers only after the wait is told as slow: nothing blames the wiring.
    void slowBoardIsToldAsSlow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addRow("read") << QStringList{u"read"_s}
                              << u"the answer from ID 1 to ReadParameters came only after the "
                                 u"wait of 100 ms: the board is slow; raise --timeout"_s;
        QTest::addRow("read-id") << QStringList{u"read-id"_s}
                                 << u"the answer to ReadId came only after the wait"_s;
        QTest::addRow("scan") << QStringList{u"scan"_s, u"--ids"_s, u"1-9"_s}
                              << u"ID 1 answered only after the wait of 100 ms"_s;
    }
    void slowBoardIsToldAsSlow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Replies handed over every 400 ms, as a slow bridge: each comes after a 100 ms wait.
        QVERIFY(m_board->start(m_link, {u"--latency"_s, u"400"_s}));
        const Run r = pelx(QStringList{u"--timeout"_s, u"100"_s, u"--retries"_s, u"0"_s} +
                           arguments);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message) && !r.err.contains(u"wiring"_s), qPrintable(r.err));
    }

    // Both edges of every range pelx takes: the edge itself goes out, one beyond is refused.
    void rangeEdges_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("sent"); // the frame's start that the board receives, or ""
        const auto row = [](const char *name, const QStringList &arguments, const QString &sent) {
            QTest::addRow("%s", name) << arguments << sent;
        };
        // No board answers there: a short wait, tried once.
        const QStringList quick{u"--timeout"_s, u"100"_s, u"--retries"_s, u"0"_s};
        row("id 0", quick + QStringList{u"--id"_s, u"0"_s, u"stop"_s}, u"FF AA 00 03 06"_s);
        row("id 255", quick + QStringList{u"--id"_s, u"255"_s, u"stop"_s}, u"FF AA FF 03 06"_s);
        row("id -1", {u"--id=-1"_s, u"stop"_s}, u""_s);
        row("id 256", {u"--id"_s, u"256"_s, u"stop"_s}, u""_s);
        row("ids 0", quick + QStringList{u"scan"_s, u"--ids"_s, u"0"_s}, u"FF AA 00 03 0F"_s);
        row("ids 250-255", quick + QStringList{u"scan"_s, u"--ids"_s, u"250-255"_s},
            u"FF AA FF 03 0F"_s);
        row("ids 255-256", {u"scan"_s, u"--ids"_s, u"255-256"_s}, u""_s);
        row("ids -1", {u"scan"_s, u"--ids=-1"_s}, u""_s);
        row("retries 0", {u"--retries"_s, u"0"_s, u"stop"_s}, u"FF AA 01 03 06"_s);
        row("retries 10", {u"--retries"_s, u"10"_s, u"stop"_s}, u"FF AA 01 03 06"_s);
        row("retries 11", {u"--retries"_s, u"11"_s, u"stop"_s}, u""_s);
        row("retries -1", {u"--retries=-1"_s, u"stop"_s}, u""_s);
        row("timeout 60000", {u"--timeout"_s, u"60000"_s, u"stop"_s}, u"FF AA 01 03 06"_s);
        row("timeout 60001", {u"--timeout"_s, u"60001"_s, u"stop"_s}, u""_s);
        // ReadId listens for the whole wait, twice before SetId and twice after.
        const QStringList shortWait{u"--timeout"_s, u"200"_s};
        row("set-id 0", shortWait + QStringList{u"set-id"_s, u"0"_s}, u"FF AA BD 00"_s);
        row("set-id 255", shortWait + QStringList{u"set-id"_s, u"255"_s}, u"FF AA BD FF"_s);
        row("set-id 256", {u"set-id"_s, u"256"_s}, u""_s);
        row("set-id -1", {u"set-id"_s, u"--"_s, u"-1"_s}, u""_s);
        // Every parameter set takes, from the parameter table: its minimum and maximum, and one
        // step of 1 / scale beyond either.
        for (const ParameterRow &r : kParameterTable) {
            if (r.key == ParameterKey::DeviceId || r.key == ParameterKey::Direction)
                continue;
            const QString key = KeyName(r.key);
            const double step = 1.0 / r.scale;
            for (const auto &[edge, value, sent] :
                 {std::tuple{"min", r.min, true}, std::tuple{"max", r.max, true},
                  std::tuple{"below min", r.min - step, false},
                  std::tuple{"above max", r.max + step, false}}) {
                QTest::addRow("%s %s", qPrintable(key), edge)
                    << QStringList{u"set"_s, key + u'=' + QString::number(value, 'f', 2)}
                    << (sent ? u"FF AA 01 03"_s : u""_s);
            }
        }
    }
    void rangeEdges()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, sent);
        QVERIFY(m_board->start(m_link));
        const QStringList before = framesReceived(settledLog(*m_board));
        const Run r = pelx(arguments);
        const QStringList frames = framesReceived(settledLog(*m_board)).mid(before.size());
        if (sent.isEmpty()) {
            QCOMPARE(r.status, 2);
            QCOMPARE(frames, QStringList{});
            return;
        }
        QVERIFY2(r.status != 2, qPrintable(r.err));
        QVERIFY2(std::any_of(frames.begin(), frames.end(),
                             [&](const QString &f) { return f.startsWith(sent); }),
                 qPrintable(frames.join(u'\n')));
        if (arguments.first() == u"set"_s)
            QCOMPARE(r.status, 0); // taken and read back
    }

    // --timeout at the minimum its refusal names is taken; one below it is refused.
    void timeoutMinimum_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addRow("block") << u"read"_s;
        QTest::addRow("short answer") << u"stop"_s;
    }
    void timeoutMinimum()
    {
        QFETCH(QString, command);
        QVERIFY(m_board->start(m_link));
        const Run refused = pelx({u"--timeout"_s, u"1"_s, command});
        QCOMPARE(refused.status, 2);
        const QRegularExpressionMatch m =
            QRegularExpression(u"at least ([0-9]+) ms"_s).match(refused.err);
        QVERIFY2(m.hasMatch(), qPrintable(refused.err));
        const int minimum = m.captured(1).toInt();
        QCOMPARE(pelx({u"--timeout"_s, QString::number(minimum - 1), command}).status, 2);
        // The board is a process of its own: on a loaded machine it may miss so short a wait,
        // which is exit 1, never a refusal.
        QVERIFY(pelx({u"--timeout"_s, QString::number(minimum), command}).status != 2);
    }
};

// Makes a main() with a QCoreApplication, so the tests run without a display. The moc output has
// to be included below because the Q_OBJECT class is defined in this .cpp file and not in a
// header.
QTEST_GUILESS_MAIN(TestPelx)
#include "tst_pelx.moc"
