// SPDX-License-Identifier: MIT
// The virtual board seen from the wire: the test starts pelx-board-sim, opens its serial link
// the way the console does and checks the answers byte for byte. The expected replies are
// written out by hand, so that the board's frame code and this test cannot share a mistake.

#include "boardprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Runs a board process for each test row and talks to it over two channels: frames on the serial
// link, and control commands and printed lines through BoardProcess. Before each row init makes a
// fresh folder and a process not yet started; startSim then launches it and opens the port,
// exchange sends a frame and gathers the answer, and cleanup closes the port before it stops the
// board. A test that restarts the board repeats that order itself, with a new BoardProcess. Where
// silence is expected, a ReadId sent afterwards shows that nothing came before its answer.
constexpr int kWaitMs = 5000; // longest wait for a line or a reply; normally a few ms

// Takes int so that values above 127 can stand in the braces without a narrowing error; each is
// cut to one char.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// Frames and replies that several tests use.
const QByteArray kReadId = bytes({0xFF, 0xAA, 0xBE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67});
// A reply has EF where the request has AA, and ends in the sum of the bytes before it modulo 256:
// FF + EF + BE + 01 = 2AD, kept as AD.
const QByteArray kReadIdReply1 =
    bytes({0xFF, 0xEF, 0xBE, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD});
const QByteArray kQueryDone = bytes({0xFF, 0xAA, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0xAF});
// Differs from kDone in byte 5 alone, 00 against 01, which moves the checksum from F4 to F5.
const QByteArray kNotDone = bytes({0xFF, 0xEF, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0xF4});
const QByteArray kDone = bytes({0xFF, 0xEF, 0x01, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0xF5});
const QByteArray kRun = bytes({0xFF, 0xAA, 0x01, 0x03, 0x09, 0x00, 0x00, 0x00, 0x00, 0xB6});
const QByteArray kRunAck = bytes({0xFF, 0xEF, 0x01, 0x03, 0x09, 0x00, 0x00, 0x00, 0x00, 0xFB});
// Answered by a block of 37 bytes instead of 10, so callers must pass that size to exchange.
const QByteArray kReadParameters =
    bytes({0xFF, 0xAA, 0x01, 0x03, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xBC});
// The factory parameters: subdivision 8, angle 1.8, distance 1600, forward, start frequency 50,
// ramp 20, speed 200, run mode 0, stop mode 1, no homing, trigger mode 0, ID 1.
const QByteArray kDefaultBlock =
    bytes({0xFF, 0xEF, 0x01, 0x03, 0x0F, 0x00, 0x00, 0x08, 0x00, 0xB4, 0x00, 0x00, 0x00,
           0x00, 0x40, 0x06, 0x00, 0x00, 0x01, 0x32, 0x00, 0x14, 0x00, 0xC8, 0x00, 0x00,
           0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x14});

} // namespace

class tst_BoardSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void unanswered_data();
    void unanswered();
    void setIdAndReadId();
    void saveAndRestartKeepsParameters();
    void refusesToStart_data();
    void refusesToStart();
    void inputStatus_data();
    void inputStatus();
    void runReachesTarget();
    void limitSwitchesEndForwardAndReverse();
    void stopCutsRunShort_data();
    void stopCutsRunShort();
    void firstReplyWithExtraFf();
    void faultSwitches_data();
    void faultSwitches();
    void staleTail();
    void dropLosesReply();
    void deliveryInPieces_data();
    void deliveryInPieces();
    void linkLifecycle_data();
    void linkLifecycle();
    void keepsWorkingAfterReopenAndEndOfInput();
    void reopensAfterAClientEnds_data();
    void reopensAfterAClientEnds();
    void answersGarbageAtAnotherSpeed_data();
    void answersGarbageAtAnotherSpeed();

private:
    bool startSim(const QStringList &extra = {});
    bool openPort(qint32 baud = QSerialPort::Baud9600,
                  QSerialPort::StopBits stopBits = QSerialPort::OneStop);
    // Writes a frame and returns what arrives until at least `expected` bytes are in.
    QByteArray exchange(const QByteArray &frame, qsizetype expected);

    // Members are destroyed in reverse order, so the port goes before the process and the process
    // before the folder, as in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoardProcess> m_sim;
    std::unique_ptr<QSerialPort> m_port;
    // Path of the link in m_dir. It stays the same when a test restarts the board, so the port is
    // opened by the same name again.
    QString m_link;
};

// The process is created but not started, because each test chooses its own switches and some put
// files in the folder first.
void tst_BoardSim::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check returns from init here and leaves m_sim null, which is why cleanup tests it.
    QVERIFY(m_dir->isValid());
    m_link = m_dir->filePath(QStringLiteral("board"));
    m_sim = std::make_unique<BoardProcess>();
}

void tst_BoardSim::cleanup()
{
    // The port is closed while the board still holds the other end.
    m_port.reset();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    // Last, since the board's link and any state file lie in this folder.
    m_dir.reset();
}

bool tst_BoardSim::startSim(const QStringList &extra)
{
    // The port is tried only after a successful start, as the link leads nowhere before that.
    return m_sim->start(m_link, extra) && openPort();
}

bool tst_BoardSim::openPort(qint32 baud, QSerialPort::StopBits stopBits)
{
    m_port = std::make_unique<QSerialPort>(m_link);
    m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    return m_port->open(QIODevice::ReadWrite);
}

QByteArray tst_BoardSim::exchange(const QByteArray &frame, qsizetype expected)
{
    // write only queues the frame; the bytes go out, and readyRead comes in, while spy.wait runs
    // the event loop.
    QSignalSpy spy(m_port.get(), &QSerialPort::readyRead);
    // An empty result differs from every expected reply, so a failed write fails the caller's
    // comparison.
    if (m_port->write(frame) != frame.size())
        return {};
    QByteArray got;
    for (;;) {
        // Bytes left over from an earlier exchange are picked up here too, so a surplus reply
        // spoils the next comparison instead of vanishing.
        got += m_port->readAll();
        // The wait starts anew with each arrival: a 37-byte block that comes as 20 and then 17
        // bytes takes two rounds. After a timeout the caller gets what there is, and bytes beyond
        // `expected` are not cut off.
        if (got.size() >= expected || !spy.wait(kWaitMs))
            return got;
    }
}

void tst_BoardSim::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Numbers travel low byte first: 1600 is 0640 in hex, sent as 40 06. A reply that only echoes
    // the data has a checksum 45 higher, since EF replaces AA: F6 + 45 = 13B, kept as 3B.
    QTest::addRow("SetDistance 1600")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0x00, 0xF6})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0x00, 0x3B});
    // The angle is sent in hundredths of a degree: 1.8 becomes 180, which is B4.
    QTest::addRow("MotorSetup 8, 1.8")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x01, 0x08, 0x00, 0xB4, 0x00, 0x6A})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x01, 0x08, 0x00, 0xB4, 0x00, 0xAF});
    QTest::addRow("SetSpeed ramp 20, 200 rpm")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x05, 0x14, 0x00, 0xC8, 0x00, 0x8E})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x05, 0x14, 0x00, 0xC8, 0x00, 0xD3});
    // The homing answer keeps byte 5 at 0: code 0C with 8 or 9 there is an input status.
    QTest::addRow("SetHoming 1")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x0C, 0x01, 0x00, 0x00, 0x00, 0xBA})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0C, 0x00, 0x01, 0x00, 0x00, 0xFF});
    QTest::addRow("Stop while idle")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x06, 0x00, 0x00, 0x00, 0x00, 0xB3})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x06, 0x00, 0x00, 0x00, 0x00, 0xF8});
    // The request has 05 in byte 5 and the function in byte 6; the reply moves the function to
    // byte 5 and puts on or off, 01 or 00, in byte 6.
    QTest::addRow("LED on") << bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x01, 0x00, 0x00, 0xBC})
                            << bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x01, 0x01, 0x00, 0x00, 0xFD});
    // The sum is exactly 200 in hex, so a checksum of 00 is right here.
    QTest::addRow("OC2 on") << bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x04, 0x00, 0x00, 0xBF})
                            << bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x04, 0x01, 0x00, 0x00, 0x00});
    QTest::addRow("OC3 off") << bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x07, 0x00, 0x00, 0xC2})
                             << bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x07, 0x00, 0x00, 0x00, 0x02});
    QTest::addRow("QueryDone before any run") << kQueryDone << kNotDone;
    QTest::addRow("SaveParameters in memory")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xBB})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00});
    QTest::addRow("ReadId") << kReadId << kReadIdReply1;
    QTest::addRow("ReadParameters factory") << kReadParameters << kDefaultBlock;
    // The junk ends in FF, directly before the frame's own FF. A reader that drops both when no AA
    // follows the first would miss the frame.
    QTest::addRow("garbage before the frame")
        << bytes({0x00, 0xFF, 0x13, 0xAA, 0xFF}) + kReadId << kReadIdReply1;
}

void tst_BoardSim::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QVERIFY(startSim());
    // Compared as hex text, so that a failure prints the bytes in readable form.
    QCOMPARE(exchange(request, reply.size()).toHex(' '), reply.toHex(' '));
}

void tst_BoardSim::unanswered_data()
{
    QTest::addColumn<QByteArray>("junk");
    // The right sum ends in BC. In the full frames below the checksum is right, so that something
    // else must be the reason for silence.
    QTest::addRow("bad checksum") << bytes({0xFF, 0xAA, 0x01, 0x03, 0x0F, 0, 0, 0, 0, 0xBD});
    // FF + AA + 02 + 03 + 0F = 1BD, so only the ID keeps the board from answering.
    QTest::addRow("other device ID") << bytes({0xFF, 0xAA, 0x02, 0x03, 0x0F, 0, 0, 0, 0, 0xBD});
    QTest::addRow("unknown channel") << bytes({0xFF, 0xAA, 0x01, 0x01, 0x0F, 0, 0, 0, 0, 0xBA});
    QTest::addRow("unknown code") << bytes({0xFF, 0xAA, 0x01, 0x03, 0x10, 0, 0, 0, 0, 0xBD});
    QTest::addRow("unknown I/O function")
        << bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x0A, 0, 0, 0xC5});
    // Four bytes, so the first six of the ReadId that follows would complete a frame of ten. The
    // board has to find the real start inside them.
    QTest::addRow("cut-off frame") << bytes({0xFF, 0xAA, 0x01, 0x03});
    // The form a board sends itself; only EF in place of AA tells it from a request.
    QTest::addRow("reply-shaped bytes") << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0F, 0, 0, 0, 0, 0x01});
}

// Junk followed by a ReadId: the first bytes to come back must be the ReadId answer, since an
// answer to the junk would have been sent before it.
void tst_BoardSim::unanswered()
{
    QFETCH(QByteArray, junk);
    QVERIFY(startSim());
    QCOMPARE(exchange(junk + kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
}

void tst_BoardSim::setIdAndReadId()
{
    // An ID other than the factory's 1 shows that the answer carries the ID set and not a
    // constant.
    QVERIFY(startSim({QStringLiteral("--id"), QStringLiteral("7")}));
    QCOMPARE(exchange(kReadId, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0xBE, 0x07, 0, 0, 0, 0, 0, 0xB3}).toHex(' '));

    // BD stands where other requests have the ID, and the new ID follows it, so the frame does not
    // say which board it is for.
    const QByteArray setId5 = bytes({0xFF, 0xAA, 0xBD, 0x05, 0, 0, 0, 0, 0, 0x6B});
    QCOMPARE(exchange(setId5, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0xBD, 0x05, 0, 0, 0, 0, 0, 0xB0}).toHex(' '));
    QCOMPARE(exchange(kReadId, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0xBE, 0x05, 0, 0, 0, 0, 0, 0xB1}).toHex(' '));

    // The old ID no longer reaches the board; the new one does.
    const QByteArray queryDoneId7 = bytes({0xFF, 0xAA, 0x07, 0x03, 0x02, 0, 0, 0, 0, 0xB5});
    // Both queries go out in one write. An answer to ID 7 would come first and take the place of
    // the ten bytes expected from ID 5.
    const QByteArray queryDoneId5 = bytes({0xFF, 0xAA, 0x05, 0x03, 0x02, 0, 0, 0, 0, 0xB3});
    QCOMPARE(exchange(queryDoneId7 + queryDoneId5, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x05, 0x03, 0x02, 0, 0, 0, 0, 0xF8}).toHex(' '));
}

void tst_BoardSim::saveAndRestartKeepsParameters()
{
    // Lies in the row's folder, so it outlives the restarts below but not the test.
    const QString state = m_dir->filePath(QStringLiteral("board.state"));
    const QStringList args{QStringLiteral("--state"), state};
    QVERIFY(startSim(args));

    // Order matters: once the ID is 9 the board no longer answers to 1, so the save that follows
    // is addressed to 9.
    const struct
    {
        QByteArray request;
        QByteArray reply;
    } steps[] = {
        // subdivision 16, step angle 0.9
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x01, 0x10, 0x00, 0x5A, 0x00, 0x18}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x01, 0x10, 0x00, 0x5A, 0x00, 0x5D})},
        // reverse, start frequency 300
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x00, 0x2C, 0x01, 0x00, 0xDE}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x23})},
        // ramp 1000 Hz, speed 40000 rpm (above 32767: the board keeps 16 bits unsigned)
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x05, 0xE8, 0x03, 0x40, 0x9C, 0x79}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x05, 0xE8, 0x03, 0x40, 0x9C, 0xBE})},
        // distance 0x123456 pulses
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x56, 0x34, 0x12, 0x00, 0x4C}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x03, 0x56, 0x34, 0x12, 0x00, 0x91})},
        // run mode 4, stop mode 2, homing 1, trigger mode 1
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x0A, 0x04, 0, 0, 0, 0xBB}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x0A, 0x04, 0, 0, 0, 0x00})},
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x0B, 0x02, 0, 0, 0, 0xBA}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x0B, 0x02, 0, 0, 0, 0xFF})},
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x0C, 0x01, 0, 0, 0, 0xBA}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x0C, 0x00, 0x01, 0, 0, 0xFF})},
        {bytes({0xFF, 0xAA, 0x01, 0x03, 0x0D, 0x01, 0, 0, 0, 0xBB}),
         bytes({0xFF, 0xEF, 0x01, 0x03, 0x0D, 0x01, 0, 0, 0, 0x00})},
        // new ID 9, then save to ID 9
        {bytes({0xFF, 0xAA, 0xBD, 0x09, 0, 0, 0, 0, 0, 0x6F}),
         bytes({0xFF, 0xEF, 0xBD, 0x09, 0, 0, 0, 0, 0, 0xB4})},
        {bytes({0xFF, 0xAA, 0x09, 0x03, 0x0E, 0, 0, 0, 0, 0xC3}),
         bytes({0xFF, 0xEF, 0x09, 0x03, 0x0E, 0, 0, 0, 0, 0x08})},
    };
    for (const auto &step : steps)
        QCOMPARE(exchange(step.request, step.reply.size()).toHex(' '), step.reply.toHex(' '));

    const QByteArray readParameters9 = bytes({0xFF, 0xAA, 0x09, 0x03, 0x0F, 0, 0, 0, 0, 0xC4});
    // Every value differs from the factory block, so a parameter that was not stored shows up. The
    // fields are low byte first: 2C 01 is 300, E8 03 is 1000, 40 9C is 40000. That the last byte
    // is 14 in both blocks is chance; here the sum is 514.
    const QByteArray saved =
        bytes({0xFF, 0xEF, 0x09, 0x03, 0x0F, 0x00, 0x00, 0x10, 0x00, 0x5A, 0x00, 0x00, 0x00,
               0x00, 0x56, 0x34, 0x12, 0x00, 0x00, 0x2C, 0x01, 0xE8, 0x03, 0x40, 0x9C, 0x00,
               0x00, 0x04, 0x02, 0x01, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x14});
    QCOMPARE(exchange(readParameters9, saved.size()).toHex(' '), saved.toHex(' '));

    // The board is still running, so the file must have been written by the save and not on exit.
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 1193046 is 123456 in hex. The line breaks on both sides make it match a whole line, not part
    // of a longer key or number.
    QVERIFY(file.readAll().contains("\ndistance=1193046\n"));
    file.close();

    // A restart reads the saved parameters back; a change that was not saved is lost.
    m_port.reset();
    // The old process must be gone before a new one takes over the same link and state file.
    QVERIFY(m_sim->stop());
    m_sim = std::make_unique<BoardProcess>();
    QVERIFY(startSim(args));
    QCOMPARE(exchange(readParameters9, saved.size()).toHex(' '), saved.toHex(' '));
    // Acknowledged but not followed by a save, so it changes the running board only.
    const QByteArray runMode0 = bytes({0xFF, 0xAA, 0x09, 0x03, 0x0A, 0x00, 0, 0, 0, 0xBF});
    QCOMPARE(exchange(runMode0, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x09, 0x03, 0x0A, 0x00, 0, 0, 0, 0x04}).toHex(' '));

    m_port.reset();
    QVERIFY(m_sim->stop());
    m_sim = std::make_unique<BoardProcess>();
    QVERIFY(startSim(args));
    // Run mode 4 is back, which shows that neither the change nor the stop wrote the file.
    QCOMPARE(exchange(readParameters9, saved.size()).toHex(' '), saved.toHex(' '));
}

// An empty first or second column means that no such file is made. Each row has one reason to be
// refused.
void tst_BoardSim::refusesToStart_data()
{
    QTest::addColumn<QString>("regularFileAtLink");
    QTest::addColumn<QByteArray>("stateText");
    QTest::addColumn<QStringList>("args");
    QTest::addRow("regular file at the link path")
        << QStringLiteral("keep me") << QByteArray() << QStringList();
    // Speed has 16 bits, so 65535 is the highest value; 40000 is accepted in the save test.
    QTest::addRow("state value out of range")
        << QString() << QByteArray("speed=70000\n") << QStringList();
    QTest::addRow("state with unknown key")
        << QString() << QByteArray("colour=red\n") << QStringList();
    QTest::addRow("drop chance above 1")
        << QString() << QByteArray() << QStringList{QStringLiteral("--drop"), QStringLiteral("2")};
    QTest::addRow("ID above 255") << QString() << QByteArray()
                                  << QStringList{QStringLiteral("--id"), QStringLiteral("256")};
    // Valid by itself, so the rows that use it are refused for what they add.
    const QStringList bus{QStringLiteral("--ids"), QStringLiteral("1,2")};
    QTest::addRow("bus ID above 255")
        << QString() << QByteArray()
        << QStringList{QStringLiteral("--ids"), QStringLiteral("1,300")};
    QTest::addRow("bus and one ID")
        << QString() << QByteArray()
        << bus + QStringList{QStringLiteral("--id"), QStringLiteral("3")};
    // Both speeds are in range; the fault is the section for ID 3, which --ids does not list.
    QTest::addRow("bus state for a third board")
        << QString() << QByteArray("[board 1]\nspeed=10\n[board 3]\nspeed=20\n") << bus;
    QTest::addRow("bus state out of range")
        << QString() << QByteArray("[board 2]\nspeed=70000\n") << bus;
    QTest::addRow("bus state without a section") << QString() << QByteArray("speed=10\n") << bus;
}

void tst_BoardSim::refusesToStart()
{
    QFETCH(QString, regularFileAtLink);
    QFETCH(QByteArray, stateText);
    QFETCH(QStringList, args);
    if (!regularFileAtLink.isEmpty()) {
        QFile file(m_link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(regularFileAtLink.toUtf8());
    }
    if (!stateText.isEmpty()) {
        const QString state = m_dir->filePath(QStringLiteral("board.state"));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stateText);
        args << QStringLiteral("--state") << state;
    }
    QVERIFY(!m_sim->start(m_link, args));
    // waitForFinished returns false for a process that has already ended, so it is called only
    // while one is still running.
    if (m_sim->process().state() != QProcess::NotRunning)
        QVERIFY(m_sim->process().waitForFinished(kWaitMs));
    // Tells a refusal from a crash, which could also leave a nonzero exit code.
    QCOMPARE(m_sim->process().exitStatus(), QProcess::NormalExit);
    QVERIFY(m_sim->process().exitCode() != 0);
    const QFileInfo link(m_link);
    if (regularFileAtLink.isEmpty()) {
        // exists() follows a link and is false for one whose target is gone, so isSymLink is
        // needed to notice a link left behind.
        QVERIFY(!link.exists() && !link.isSymLink());
    } else {
        QFile file(m_link);
        QVERIFY(!link.isSymLink());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The user's file must be neither replaced by a link nor emptied.
        QCOMPARE(QString::fromUtf8(file.readAll()), regularFileAtLink);
    }
}

void tst_BoardSim::inputStatus_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Function 08 in byte 6 asks for IN3 and IN4, 09 below for I1 and I2. The reply repeats it in
    // byte 5 and gives the status in byte 6.
    const QByteArray readIn3In4 = bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x08, 0, 0, 0xC3});
    const QByteArray readI1I2 = bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x09, 0, 0, 0xC4});
    // The first input of a pair sets the low half of the status and the second the high half: 0F,
    // F0, or FF for both. The checksum is written by hand: 203 + 0F = 212, kept as 12.
    const auto in34 = [](int status, int sum) {
        return bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x08, status, 0, 0, sum});
    };
    const auto i12 = [](int status, int sum) {
        return bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x09, status, 0, 0, sum});
    };
    const QString in3 = QStringLiteral("in3 on");
    const QString in4 = QStringLiteral("in4 on");
    const QString i1 = QStringLiteral("i1 on");
    const QString i2 = QStringLiteral("i2 on");
    QTest::addRow("IN3/IN4 none") << QStringList() << readIn3In4 << in34(0x00, 0x03);
    QTest::addRow("IN3") << QStringList{in3} << readIn3In4 << in34(0x0F, 0x12);
    QTest::addRow("IN4") << QStringList{in4} << readIn3In4 << in34(0xF0, 0xF3);
    QTest::addRow("IN3 and IN4") << QStringList{in3, in4} << readIn3In4 << in34(0xFF, 0x02);
    QTest::addRow("IN3 on then off")
        << QStringList{in3, QStringLiteral("in3 off")} << readIn3In4 << in34(0x00, 0x03);
    QTest::addRow("I1/I2 none") << QStringList() << readI1I2 << i12(0x00, 0x04);
    QTest::addRow("I1") << QStringList{i1} << readI1I2 << i12(0x0F, 0x13);
    QTest::addRow("I2") << QStringList{i2} << readI1I2 << i12(0xF0, 0xF4);
    QTest::addRow("I1 and I2") << QStringList{i1, i2} << readI1I2 << i12(0xFF, 0x03);
    // This row and the next check that the two pairs do not leak into each other.
    QTest::addRow("IN3 does not show in I1/I2") << QStringList{in3} << readI1I2 << i12(0x00, 0x04);
    QTest::addRow("I2 does not show in IN3/IN4")
        << QStringList{i2} << readIn3In4 << in34(0x00, 0x03);
}

void tst_BoardSim::inputStatus()
{
    QFETCH(QStringList, controls);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QVERIFY(startSim());
    // Waiting for each "ok" makes sure that the input is set before the request goes out on the
    // other channel.
    for (const QString &c : controls)
        QCOMPARE(m_sim->control(c), QStringLiteral("ok ") + c);
    QCOMPARE(exchange(request, reply.size()).toHex(' '), reply.toHex(' '));
}

void tst_BoardSim::runReachesTarget()
{
    QVERIFY(startSim());
    QCOMPARE(exchange(kQueryDone, 10).toHex(' '), kNotDone.toHex(' '));
    // The acknowledgement comes at the start of the run, so the end has to be awaited separately.
    // The factory distance of 1600 is one turn: 360 / 1.8 = 200 steps, times subdivision 8.
    QCOMPARE(exchange(kRun, 10).toHex(' '), kRunAck.toHex(' '));
    QCOMPARE(m_sim->waitLine(QStringLiteral("stopped ")),
             QStringLiteral("stopped position=1600 reached=1"));
    QCOMPARE(exchange(kQueryDone, 10).toHex(' '), kDone.toHex(' '));
    // The blanks around the text keep 1600 from matching the start of a longer number.
    QVERIFY(m_sim->control(QStringLiteral("state")).contains(QLatin1String(" position=1600 ")));
}

void tst_BoardSim::limitSwitchesEndForwardAndReverse()
{
    QVERIFY(startSim());
    // Set close to the start position 0, so that the runs below end quickly at a switch.
    QCOMPARE(m_sim->control(QStringLiteral("limits 400 -400")),
             QStringLiteral("ok limits 400 -400"));
    const QByteArray readIn3In4 = bytes({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, 0x08, 0, 0, 0xC3});

    // Code 07 has no target distance: it runs until the forward limit, so stopping at 400 counts
    // as reached.
    const QByteArray forward = bytes({0xFF, 0xAA, 0x01, 0x03, 0x07, 0, 0, 0, 0, 0xB4});
    QCOMPARE(exchange(forward, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x03, 0x07, 0, 0, 0, 0, 0xF9}).toHex(' '));
    QCOMPARE(m_sim->waitLine(QStringLiteral("stopped ")),
             QStringLiteral("stopped position=400 reached=1"));
    QCOMPARE(exchange(kQueryDone, 10).toHex(' '), kDone.toHex(' '));
    // No control command closed IN3; arriving at the limit did, and the status shows 0F.
    QCOMPARE(exchange(readIn3In4, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x08, 0x0F, 0, 0, 0x12}).toHex(' '));

    // With IN3 closed a forward run cannot start, and does not count as reached.
    QCOMPARE(exchange(kRun, 10).toHex(' '), kRunAck.toHex(' '));
    QCOMPARE(m_sim->waitLine(QStringLiteral("stopped ")),
             QStringLiteral("stopped position=400 reached=0"));
    QCOMPARE(exchange(kQueryDone, 10).toHex(' '), kNotDone.toHex(' '));

    // The closed IN3 blocks forward travel only, so the motor can leave it and go 800 pulses back.
    const QByteArray reverse = bytes({0xFF, 0xAA, 0x01, 0x03, 0x08, 0, 0, 0, 0, 0xB5});
    QCOMPARE(exchange(reverse, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x03, 0x08, 0, 0, 0, 0, 0xFA}).toHex(' '));
    QCOMPARE(m_sim->waitLine(QStringLiteral("stopped ")),
             QStringLiteral("stopped position=-400 reached=1"));
    // F0 means that IN3 has opened again on the way and IN4 is closed now.
    QCOMPARE(exchange(readIn3In4, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x08, 0xF0, 0, 0, 0xF3}).toHex(' '));
}

void tst_BoardSim::stopCutsRunShort_data()
{
    QTest::addColumn<QByteArray>("stopMode");
    QTest::addColumn<QByteArray>("stopModeAck");
    QTest::addColumn<qlonglong>("leastPosition");
    // A slow stop runs on at half the speed for 100 ms: 5333 pulses/s / 2 x 0.1 s = 266 pulses.
    QTest::addRow("slow stop") << bytes({0xFF, 0xAA, 0x01, 0x03, 0x0B, 0x01, 0, 0, 0, 0xB9})
                               << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0B, 0x01, 0, 0, 0, 0xFE})
                               << 266LL;
    // Nothing is promised about the way after the stop, so any position from 0 up will do.
    QTest::addRow("immediate stop")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x0B, 0x02, 0, 0, 0, 0xBA})
        << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0B, 0x02, 0, 0, 0, 0xFF}) << 0LL;
}

void tst_BoardSim::stopCutsRunShort()
{
    QFETCH(QByteArray, stopMode);
    QFETCH(QByteArray, stopModeAck);
    QFETCH(qlonglong, leastPosition);
    QVERIFY(startSim());
    // Moves the switches beyond the million pulses of this run, so that only the Stop frame can
    // end it.
    QCOMPARE(m_sim->control(QStringLiteral("limits 2000000 -2000000")),
             QStringLiteral("ok limits 2000000 -2000000"));
    QCOMPARE(exchange(stopMode, 10).toHex(' '), stopModeAck.toHex(' '));
    // A million pulses take over three minutes at the factory speed.
    const QByteArray distance = bytes({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x42, 0x0F, 0, 0x41});
    // 1000000 is 0F4240 in hex, sent as 40 42 0F 00.
    QCOMPARE(exchange(distance, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x03, 0x03, 0x40, 0x42, 0x0F, 0, 0x86}).toHex(' '));
    QCOMPARE(exchange(kRun, 10).toHex(' '), kRunAck.toHex(' '));

    const QByteArray stop = bytes({0xFF, 0xAA, 0x01, 0x03, 0x06, 0, 0, 0, 0, 0xB3});
    QCOMPARE(exchange(stop, 10).toHex(' '),
             bytes({0xFF, 0xEF, 0x01, 0x03, 0x06, 0, 0, 0, 0, 0xF8}).toHex(' '));
    const QString stopped = m_sim->waitLine(QStringLiteral("stopped "));
    QVERIFY2(stopped.endsWith(QLatin1String(" reached=0")), qPrintable(stopped));
    // From "stopped position=300 reached=0" the first section takes "300 reached", the text
    // between the equals signs, and the second takes "300".
    const qlonglong position =
        stopped.section(QLatin1Char('='), 1, 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    // The upper bound shows that the run was cut short, the lower one that a slow stop travelled
    // on.
    QVERIFY2(position >= leastPosition && position < 1000000, qPrintable(stopped));
    QCOMPARE(exchange(kQueryDone, 10).toHex(' '), kNotDone.toHex(' '));
}

void tst_BoardSim::firstReplyWithExtraFf()
{
    QVERIFY(startSim({QStringLiteral("--first-ff")}));
    // Eleven bytes are expected the first time and ten the second; another extra FF would shift
    // the second answer and fail it.
    QCOMPARE(exchange(kReadId, 11).toHex(' '), (QByteArray(1, '\xFF') + kReadIdReply1).toHex(' '));
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
}

void tst_BoardSim::faultSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("changedBytes");
    // Pacing and splitting change only when bytes arrive, so no byte may differ.
    QTest::addRow("paced") << QStringList{QStringLiteral("--pace")} << 0;
    QTest::addRow("split, paced") << QStringList{QStringLiteral("--split"), QStringLiteral("1"),
                                                 QStringLiteral("--pace")}
                                  << 0;
    QTest::addRow("split") << QStringList{QStringLiteral("--split"), QStringLiteral("1")} << 0;
    QTest::addRow("corrupted") << QStringList{QStringLiteral("--corrupt"), QStringLiteral("1"),
                                              QStringLiteral("--seed"), QStringLiteral("7")}
                               << 1;
    // 37 is the whole block, header and checksum included.
    QTest::addRow("every byte corrupted")
        << QStringList{QStringLiteral("--corrupt-bytes"), QStringLiteral("1")} << 37;
}

// The parameter block, the longest reply, sent under each switch: it arrives whole, with the
// number of changed bytes the switch promises.
void tst_BoardSim::faultSwitches()
{
    QFETCH(QStringList, args);
    QFETCH(int, changedBytes);
    QVERIFY(startSim(args));
    const QByteArray got = exchange(kReadParameters, kDefaultBlock.size());
    // Must come before the loop, which uses positions in `got` as positions in kDefaultBlock; a
    // longer answer would read past its end.
    QCOMPARE(got.size(), kDefaultBlock.size());
    int changed = 0;
    // Each differing byte adds one, since true counts as 1.
    for (qsizetype i = 0; i < got.size(); ++i)
        changed += got[i] != kDefaultBlock[i];
    QCOMPARE(changed, changedBytes);
}

// Bytes put on the line by the control channel arrive as they are, before the next answer.
void tst_BoardSim::staleTail()
{
    QVERIFY(startSim());
    QCOMPARE(m_sim->control(QStringLiteral("stale 00 1D ff")), QStringLiteral("ok stale 3 bytes"));
    // 1FF does not fit in a byte. Had the refused command sent anything, it would appear among the
    // 13 bytes read below.
    QCOMPARE(m_sim->control(QStringLiteral("stale 1FF")).left(6), QStringLiteral("error "));
    QCOMPARE(exchange(kReadId, 13).toHex(' '),
             (QByteArray::fromHex("001DFF") + kReadIdReply1).toHex(' '));
}

void tst_BoardSim::dropLosesReply()
{
    QVERIFY(startSim({QStringLiteral("--drop"), QStringLiteral("1")}));
    // Written directly, because exchange would wait the full kWaitMs for a reply that never comes.
    QVERIFY(m_port->write(kReadParameters) == kReadParameters.size());
    // Wait for the log before turning dropping off, or the block might be answered after all and
    // arrive ahead of the ReadId reply.
    QVERIFY(m_sim->waitLog(QStringLiteral("tx dropped: FF EF 01 03 0F")));
    QCOMPARE(m_sim->control(QStringLiteral("drop 0")), QStringLiteral("ok drop 0"));
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
}

void tst_BoardSim::deliveryInPieces_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("maxPieces"); // reads it may take at most
    QTest::addColumn<int>("minMs");     // from the write to the last byte, at least
    // Splits the switches at blanks, so the row name and its arguments read alike.
    const auto args = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // One cut makes two pieces, and the pause between them gives the 30 ms used in the other split
    // rows too.
    QTest::addRow("--split 1") << args("--split 1") << 2 << 30;
    // Paced, the first byte leaves at once and the last 36 byte times (37.5 ms) later.
    QTest::addRow("--split 1 --pace") << args("--split 1 --pace") << 37 << 37 + 30;
    // 37 bytes take 38.5 ms on the line, so a 16 ms clock hands them over in three or four
    // pieces; at 1 ms they come nearly byte by byte.
    QTest::addRow("--latency 16") << args("--latency 16") << 4 << 38;
    // The split adds its 30 ms to the line time and up to two more pieces to the four above.
    QTest::addRow("--latency 16 --split 1") << args("--latency 16 --split 1") << 6 << 38 + 30;
    // At most one piece per byte, so only the time bound can fail here for a block that arrives
    // whole.
    QTest::addRow("--latency 1") << args("--latency 1") << 37 << 38;
}

// The parameter block under the delivery switches: whole and unchanged, never faster than the
// line, and in no more pieces than the switch makes. (A busy reader may see fewer.)
void tst_BoardSim::deliveryInPieces()
{
    QFETCH(QStringList, args);
    QFETCH(int, maxPieces);
    QFETCH(int, minMs);
    QVERIFY(startSim(args));
    QElapsedTimer clock;
    // Started before the write, so the time of the request is included and `elapsed` cannot come
    // out too short.
    clock.start();
    QVERIFY(m_port->write(kReadParameters) == kReadParameters.size());
    QByteArray got;
    int pieces = 0;
    // Blocks in the port itself instead of using exchange, which does not count its reads. Each
    // wake-up followed by one readAll is one piece.
    while (got.size() < kDefaultBlock.size() && m_port->waitForReadyRead(kWaitMs)) {
        got += m_port->readAll();
        ++pieces;
    }
    // Taken before the comparisons, so that their own time does not count.
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(got.toHex(' '), kDefaultBlock.toHex(' '));
    QVERIFY2(pieces <= maxPieces, qPrintable(QString::number(pieces)));
    QVERIFY2(elapsed >= minMs, qPrintable(QString::number(elapsed)));
}

void tst_BoardSim::linkLifecycle_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGINT") << int(SIGINT);
}

// A stale link is replaced by one to the board's device, and the signal removes it again.
void tst_BoardSim::linkLifecycle()
{
    QFETCH(int, signal);
    // The target does not exist, so this is the dangling link a board leaves when it ends without
    // tidying up.
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), m_link));
    QVERIFY(startSim());
    QVERIFY(m_sim->device().startsWith(QLatin1String("/dev/")));
    QCOMPARE(QFileInfo(m_link).symLinkTarget(), m_sim->device());
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
    // The port must let go of the device before the board is stopped.
    m_port.reset();
    QVERIFY(m_sim->stop(signal));
    // isSymLink and not exists(), which would be false for a dangling link as well.
    QVERIFY(!QFileInfo(m_link).isSymLink());
}

void tst_BoardSim::keepsWorkingAfterReopenAndEndOfInput()
{
    QVERIFY(startSim());
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
    // With the serial side closed the board's end of the line reports a hang-up, which must not
    // end it.
    m_port->close();
    // Ends the board's standard input; it must take that as the end of commands, not as an order
    // to quit.
    m_sim->process().closeWriteChannel();
    QVERIFY(m_sim->waitLog(QStringLiteral("control channel closed")));
    // The same object is opened again, so the settings made in openPort still hold.
    QVERIFY(m_port->open(QIODevice::ReadWrite));
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
    // An answer alone could come from a board about to exit; this checks that it stays.
    QCOMPARE(m_sim->process().state(), QProcess::Running);
}

void tst_BoardSim::reopensAfterAClientEnds_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("client killed") << int(SIGKILL);
    QTest::addRow("client ended by SIGTERM, as a console is") << int(SIGTERM);
}

// A client that a signal ends never closes the port cleanly, so the exclusive mode Qt Serial
// Port set on opening stays on the slave, and every later open but root's failed with "Device
// or resource busy". The board clears it once the client is gone. The mode is read directly,
// since root may open an exclusive port all the same.
void tst_BoardSim::reopensAfterAClientEnds()
{
    QFETCH(int, signal);
    QVERIFY(m_sim->start(m_link));
    QProcess client;
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-port"), m_link});
    QVERIFY(client.waitForReadyRead(kWaitMs));
    QCOMPARE(client.readLine().trimmed(), QByteArray("holding"));
    ::kill(static_cast<pid_t>(client.processId()), signal);
    QVERIFY(client.waitForFinished(kWaitMs));
    QCOMPARE(client.exitStatus(), QProcess::CrashExit);
    QVERIFY(m_sim->waitLog(QStringLiteral("left it in exclusive mode: cleared")));

    const int fd = ::open(QFile::encodeName(m_link).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY2(fd >= 0, std::strerror(errno));
    int exclusive = -1;
    const int got = ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    QCOMPARE(got, 0);
    QCOMPARE(exclusive, 0);
    QVERIFY(openPort());
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
}

void tst_BoardSim::answersGarbageAtAnotherSpeed_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QByteArray>("reads");
    // What a receiver at that speed makes of FF EF BE 01 00 00 00 00 00 AD sent at 9600 8N1,
    // worked out bit by bit: at 19200 each character ends halfway through a board byte and a
    // fall in the rest starts another; at 4800 the first two start bits are too short to be
    // taken; at 115200 every fall of the line reads as a 00.
    QTest::addRow("19200") << qint32(19200) << int(QSerialPort::OneStop)
                           << QByteArray::fromHex("FEFEFEF89E000000000000E6E6");
    QTest::addRow("4800") << qint32(4800) << int(QSerialPort::OneStop)
                          << QByteArray::fromHex("1B080838");
    QTest::addRow("115200") << qint32(115200) << int(QSerialPort::OneStop) << QByteArray(16, '\0');
    // A receiver checks one stop bit only: two read the board's bytes as they are.
    QTest::addRow("9600, two stop bits")
        << qint32(9600) << int(QSerialPort::TwoStop) << kReadIdReply1;
}

// The board reads the frame, as a pseudo-terminal carries bytes whatever the speed, but its
// answer reaches a client at another speed as that client's receiver reads a 9600-baud line.
void tst_BoardSim::answersGarbageAtAnotherSpeed()
{
    QFETCH(qint32, baud);
    QFETCH(int, stopBits);
    QFETCH(QByteArray, reads);
    QVERIFY(m_sim->start(m_link));
    QVERIFY(openPort(baud, QSerialPort::StopBits(stopBits)));
    QCOMPARE(exchange(kReadId, reads.size()).toHex(' '), reads.toHex(' '));
    // Back at the board's speed the same port reads the answer as it is.
    QVERIFY(m_port->setBaudRate(QSerialPort::Baud9600));
    QVERIFY(m_port->setStopBits(QSerialPort::OneStop));
    QCOMPARE(exchange(kReadId, 10).toHex(' '), kReadIdReply1.toHex(' '));
}

namespace {

// The client of reopensAfterAClientEnds: this program started again with --hold-port PATH
// opens PATH as the console does, says "holding" and keeps it open until a signal ends it.
int holdPort(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QSerialPort port(QFile::decodeName(argv[2]));
    port.setBaudRate(QSerialPort::Baud9600);
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0)
        return holdPort(argc, argv);
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_BoardSim test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boardsim.moc"
