// SPDX-License-Identifier: MIT
#include "module1.h"

#include "modulebench.h"

#include <QTest>

#include <functional>
#include <limits>
#include <vector>

using namespace pelx;

// One call of a sender on the bench's module.
using Sender = std::function<SendResult(Module1 &)>;

// Calls the senders of Module1 on a ModuleBench, which stands in for the port, the clock, the
// device ID box and the event loop, and compares whole frames. A frame has ten bytes: FF AA,
// device ID, channel, command, four parameter bytes and the checksum, the low byte of the sum of
// the nine before it. Accepted values must reach the bench's written list; refused ones must leave
// it empty and name the field at fault. TxFrame outlives a call, so what a refused sender leaves
// there shows how far it got.
Q_DECLARE_METATYPE(pelx::Frame)
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(pelx::Field)

namespace {

// What TxFrame holds before a refused sender runs, to show that the sender left it alone.
const Frame kPreviousFrame = frame({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA});

} // namespace

// Each test, and each data row, builds its own bench, so no frame, clock or port state passes from
// one to the next. The data tables use Sender to hold calls with different arguments in one
// column.
class tst_Module1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void motionFrames_data();
    void motionFrames();
    void deviceId_data();
    void deviceId();
    void checksumIgnoresPreviousFrame();
    void channelOutOfRange();
    void portClosedStopsBeforePause();
    void waitMs_data();
    void waitMs();
    void senderFrames_data();
    void senderFrames();
    void senderRefusals_data();
    void senderRefusals();
    void refusalOrder();
};

// The four frames differ only in the command byte and hence in the checksum. For stop, FF + AA +
// 01 + 03 + 06 is 1B3, which leaves B3.
void tst_Module1::motionFrames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Frame>("expected");
    QTest::addRow("stop") << 0 << frame({0xFF, 0xAA, 0x01, 0x03, 0x06, 0, 0, 0, 0, 0xB3});
    QTest::addRow("forward") << 1 << frame({0xFF, 0xAA, 0x01, 0x03, 0x07, 0, 0, 0, 0, 0xB4});
    QTest::addRow("reverse") << 2 << frame({0xFF, 0xAA, 0x01, 0x03, 0x08, 0, 0, 0, 0, 0xB5});
    QTest::addRow("run") << 3 << frame({0xFF, 0xAA, 0x01, 0x03, 0x09, 0, 0, 0, 0, 0xB6});
}

// The command number only selects the sender here; it is not the byte sent. The channel argument 3
// must come back as the fourth byte.
void tst_Module1::motionFrames()
{
    QFETCH(int, command);
    QFETCH(Frame, expected);
    ModuleBench b;
    SendResult r;
    switch (command) {
    case 0:
        r = b.module.SendStop(3);
        break;
    case 1:
        r = b.module.SendForward(3);
        break;
    case 2:
        r = b.module.SendReverse(3);
        break;
    default:
        r = b.module.SendRun(3);
        break;
    }
    QVERIFY(r.sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(b.written.front(), expected);
}

// The ID is typed text. Empty and non-numeric text count as 0, and a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4. With ID 2 the Run frame sums to 1B7, hence checksum
// B7.
void tst_Module1::deviceId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");       // -1: nothing is sent
    QTest::addColumn<int>("checksum"); // of the Run frame
    QTest::addRow("0") << "0" << 0 << 0xB5;
    QTest::addRow("255") << "255" << 255 << 0xB4;
    QTest::addRow("empty") << "" << 0 << 0xB5;
    QTest::addRow("non-numeric") << "abc" << 0 << 0xB5;
    QTest::addRow("2.5 to even") << "2.5" << 2 << 0xB7;
    QTest::addRow("3.5 to even") << "3.5" << 4 << 0xB9;
    QTest::addRow("256") << "256" << -1 << 0;
    QTest::addRow("-1") << "-1" << -1 << 0;
}

void tst_Module1::deviceId()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(int, checksum);
    ModuleBench b;
    // The first two bytes are zero and the others distinct, so a refusal shows exactly which bytes
    // were written before the ID was rejected.
    b.module.TxFrame = frame({0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    b.deviceId = text;
    const SendResult r = b.module.SendRun(3);
    if (id < 0) {
        QVERIFY(!r.sent());
        QCOMPARE(r.refusal->field(), Field::DeviceId);
        QVERIFY(b.written.empty());
        // The header is in place; the rest still holds the previous frame.
        QCOMPARE(b.module.TxFrame,
                 frame({0xFF, 0xAA, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
        return;
    }
    QVERIFY(r.sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(int(b.written[0][2]), id);
    QCOMPARE(int(b.written[0][9]), checksum);
}

// The checksum byte must not enter its own sum. Stop follows Run here, so the old B6 is still in
// the frame when the sum is taken; adding it to B3 would give 69.
void tst_Module1::checksumIgnoresPreviousFrame()
{
    ModuleBench b;
    QVERIFY(b.module.SendRun(3).sent());
    QVERIFY(b.module.SendStop(3).sent());
    QCOMPARE(int(b.written[1][9]), 0xB3);
    // The same with a planted value: counting 5A would give 0D instead of B3.
    b.module.TxFrame[9] = 0x5A;
    b.module.FillChecksum();
    QCOMPARE(int(b.module.TxFrame[9]), 0xB3);
}

// The channel has to fit one byte. The values just outside, -1 and 256, are refused without a
// write, and 255 still goes out unchanged.
void tst_Module1::channelOutOfRange()
{
    ModuleBench b;
    for (std::int16_t channel : {std::int16_t(-1), std::int16_t(256)}) {
        const SendResult r = b.module.SendForward(channel);
        QVERIFY(!r.sent());
        QCOMPARE(r.refusal->field(), Field::Channel);
    }
    QVERIFY(b.written.empty());
    QVERIFY(b.module.SendForward(255).sent());
    QCOMPARE(int(b.written[0][3]), 255);
}

// A closed port ends Send() before the callback and before the pause, so no event is handled for a
// frame that never left. With the port open the same call does all three: write, callback and
// pause.
void tst_Module1::portClosedStopsBeforePause()
{
    ModuleBench b;
    b.portOpen = false;
    b.module.TxPauseMs = 50;
    // The clock has to move on each read, or the pause would never end.
    b.step = 1;
    bool afterWriteRan = false;
    b.module.TxFrame = frame({0xFF, 0xAA, 1, 3, 0x0F});
    const SendResult r = b.module.Send([&] { afterWriteRan = true; });
    QVERIFY(!r.sent());
    QCOMPARE(r.refusal->reason(), Refusal::Reason::PortClosed);
    QVERIFY(!afterWriteRan);
    QCOMPARE(b.eventRuns, 0);

    b.portOpen = true;
    QVERIFY(b.module.Send([&] { afterWriteRan = true; }).sent());
    QVERIFY(afterWriteRan);
    QVERIFY(b.eventRuns > 0); // the 50 ms pause ran after the write
}

// With 1 ms per read, the first test of a 50 ms wait sees 1 ms elapsed. Events run for 1 to 49 and
// the wait ends at 50, hence 49 runs. For 2.5 ms they run at 1 and 2, and 3 ends it.
void tst_Module1::waitMs_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<double>("ms");
    QTest::addColumn<int>("eventRuns"); // clock advances 1 ms per read
    QTest::addRow("zero runs no event") << 1000u << 0.0 << 0;
    QTest::addRow("negative runs no event") << 1000u << -5.0 << 0;
    QTest::addRow("fifty") << 1000u << 50.0 << 49;
    // The counter passes zero after 16 ticks. Only an unsigned difference still gives the elapsed
    // time; comparing with a computed end time would fail.
    QTest::addRow("across the 32-bit wrap") << 0xFFFFFFF0u << 50.0 << 49;
    QTest::addRow("across 2^31") << 0x7FFFFFF0u << 50.0 << 49;
    QTest::addRow("fraction rounds up to the next tick") << 1000u << 2.5 << 2;
}

// The subtraction below is unsigned too, so it holds across the wrap. A negative wait is raised to
// 0 first, because converting a negative double to an unsigned integer is undefined.
void tst_Module1::waitMs()
{
    QFETCH(quint32, start);
    QFETCH(double, ms);
    QFETCH(int, eventRuns);
    ModuleBench b;
    b.now = start;
    b.step = 1;
    b.module.WaitMs(ms);
    QCOMPARE(b.eventRuns, eventRuns);
    // Read once to start, then once per test until elapsed >= ms.
    QVERIFY(b.now - start >= static_cast<std::uint32_t>(std::max(0.0, ms)));
}

// Numbers wider than a byte go low byte first. Rows built with frame() spell out the checksum, and
// those with withChecksum() give nine bytes and have it added.
void tst_Module1::senderFrames_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<Frame>("expected");

    // The sender takes no channel and the channel byte is 0. The function number adds straight to
    // the checksum, from BB for 0 to C4 for 9. The lambda copies fn because it runs long after
    // this loop has ended.
    for (int fn = 0; fn <= 9; ++fn) {
        QTest::addRow("io function %d", fn)
            << Sender([fn](Module1 &m) { return m.SendIoCommand(5, fn); })
            << frame({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, fn, 0, 0, 0xBB + fn});
    }
    QTest::addRow("io first 255, function 8.4 rounds")
        << Sender([](Module1 &m) { return m.SendIoCommand(255, 8.4); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0xFF, 0x08, 0, 0});

    // The step angle travels as hundredths of a degree in one byte, so 1.8 is 180, or B4, after
    // the two subdivision bytes.
    QTest::addRow("motor setup 8, 1.8")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, 8, 180); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x01, 0x08, 0x00, 0xB4, 0x00, 0x6A});
    QTest::addRow("subdivision 256")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, 256, 0); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x01, 0x00, 0x01, 0x00, 0});
    QTest::addRow("subdivision 32767, angle code 255")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, 32767, 255); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x01, 0xFF, 0x7F, 0xFF, 0});

    QTest::addRow("start frequency forward 50")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 1, 50); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x01, 0x32, 0x00, 0x00, 0xE4});
    QTest::addRow("start frequency reverse 50")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 0, 50); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x00, 0x32, 0x00, 0x00, 0xE3});
    // The direction is passed on as a byte, not reduced to 0 or 1.
    QTest::addRow("direction byte 255 passes unchanged")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 255, 0); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x04, 0xFF, 0, 0, 0});
    QTest::addRow("start frequency 32767")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 1, 32767); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x01, 0xFF, 0x7F, 0});

    // The arguments are speed, then ramp, but the frame carries ramp first: 14 00 is 20 and C8 00
    // is 200.
    QTest::addRow("speed 200, ramp 20")
        << Sender([](Module1 &m) { return m.SendSpeed(3, 200, 20); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x05, 0x14, 0x00, 0xC8, 0x00, 0x8E});
    QTest::addRow("speed 20000, ramp 32767")
        << Sender([](Module1 &m) { return m.SendSpeed(3, 20000, 32767); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x05, 0xFF, 0x7F, 0x20, 0x4E});
    QTest::addRow("speed 32767") << Sender([](Module1 &m) { return m.SendSpeed(3, 32767, 0); })
                                 << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x05, 0, 0, 0xFF, 0x7F});
    QTest::addRow("speed 200.5 to even")
        << Sender([](Module1 &m) { return m.SendSpeed(3, 200.5, 0); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x05, 0, 0, 0xC8, 0x00});
    QTest::addRow("speed 201.5 to even")
        << Sender([](Module1 &m) { return m.SendSpeed(3, 201.5, 0); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x05, 0, 0, 0xCA, 0x00});
    // 511.4 is 1 × 256 + 255.4, which gives FF 01. Rounding the quotient 511.4 / 256, about 1.998,
    // would make the high byte 2.
    QTest::addRow("speed 511.4 keeps its high byte")
        << Sender([](Module1 &m) { return m.SendSpeed(3, 511.4, 0); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x05, 0, 0, 0xFF, 0x01});

    QTest::addRow("distance 1600")
        << Sender([](Module1 &m) { return m.SendDistance(3, 1600); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0x00, 0xF6});
    QTest::addRow("distance 16777215")
        << Sender([](Module1 &m) { return m.SendDistance(3, 16777215); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x03, 0xFF, 0xFF, 0xFF, 0});
    QTest::addRow("distance 65536")
        << Sender([](Module1 &m) { return m.SendDistance(3, 65536); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x00, 0x00, 0x01, 0});
    QTest::addRow("distance 1600.5 to even")
        << Sender([](Module1 &m) { return m.SendDistance(3, 1600.5); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0});
    QTest::addRow("distance 1601.5 to even")
        << Sender([](Module1 &m) { return m.SendDistance(3, 1601.5); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x42, 0x06, 0x00, 0});
    // 131071.4 is 1 × 65536 + 255 × 256 + 255.4, so the bytes are FF FF 01 and the fraction
    // changes neither upper byte.
    QTest::addRow("distance 131071.4 keeps middle and high")
        << Sender([](Module1 &m) { return m.SendDistance(3, 131071.4); })
        << withChecksum({0xFF, 0xAA, 0x01, 0x03, 0x03, 0xFF, 0xFF, 0x01, 0});

    // Save takes no channel argument, yet its frame carries channel 3.
    QTest::addRow("save") << Sender([](Module1 &m) { return m.SendSave(); })
                          << frame({0xFF, 0xAA, 0x01, 0x03, 0x0E, 0, 0, 0, 0, 0xBB});
}

// The frame starts out full of non-zero bytes, so the zeros expected in unused places prove that
// the sender writes them itself.
void tst_Module1::senderFrames()
{
    QFETCH(Sender, send);
    QFETCH(Frame, expected);
    ModuleBench b;
    b.module.TxFrame = kPreviousFrame;
    QVERIFY(send(b.module).sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(b.written.front(), expected);
}

// Each row has one bad argument among good ones, so the field named in the refusal can only come
// from that argument.
void tst_Module1::senderRefusals_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<Field>("field");
    const double inf = std::numeric_limits<double>::infinity();

    QTest::addRow("io first -1") << Sender([](Module1 &m) { return m.SendIoCommand(-1, 0); })
                                 << Field::IoArgument;
    QTest::addRow("io first 256") << Sender([](Module1 &m) { return m.SendIoCommand(256, 0); })
                                  << Field::IoArgument;
    // 255.5 rounds to the even 256, one more than a byte holds.
    QTest::addRow("io function 255.5")
        << Sender([](Module1 &m) { return m.SendIoCommand(5, 255.5); }) << Field::IoFunction;
    QTest::addRow("io function -1")
        << Sender([](Module1 &m) { return m.SendIoCommand(5, -1); }) << Field::IoFunction;

    QTest::addRow("subdivision -1")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, -1, 180); }) << Field::Subdivision;
    QTest::addRow("angle code 256")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, 8, 256); }) << Field::StepAngle;
    QTest::addRow("angle code -100")
        << Sender([](Module1 &m) { return m.SendMotorSetup(3, 8, -100); }) << Field::StepAngle;

    QTest::addRow("direction -1") << Sender([](Module1 &m) {
        return m.SendStartFrequency(3, -1, 50);
    }) << Field::Direction;
    QTest::addRow("direction 256")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 256, 50); }) << Field::Direction;
    QTest::addRow("start frequency -1")
        << Sender([](Module1 &m) { return m.SendStartFrequency(3, 1, -1); })
        << Field::StartFrequency;

    QTest::addRow("ramp -1") << Sender([](Module1 &m) { return m.SendSpeed(3, 200, -1); })
                             << Field::Ramp;
    // Being below 32767 is not enough: in 255.5 and 511.6 the part below 256 rounds to 256, which
    // no byte holds. -0.5 is refused although it would round to zero.
    for (double speed : {32768.0, 255.5, -0.5, 32767.5, 511.6, inf, -inf}) {
        QTest::addRow("speed %g", speed)
            << Sender([speed](Module1 &m) { return m.SendSpeed(3, speed, 20); }) << Field::Speed;
    }
    // 65791.5 is 65536 + 255.5, so its low byte would round to 256 as well. The tag prints one
    // decimal because %g would give 16777215.5 and 16777216 the same name.
    for (double distance : {16777216.0, 255.6, -1.0, 16777215.5, 65791.5, inf}) {
        QTest::addRow("distance %.1f", distance)
            << Sender([distance](Module1 &m) { return m.SendDistance(3, distance); })
            << Field::Distance;
    }
}

// A refusal must report OutOfRange, not merely fail, and must leave all ten bytes of the earlier
// frame as they were.
void tst_Module1::senderRefusals()
{
    QFETCH(Sender, send);
    QFETCH(Field, field);
    ModuleBench b;
    b.module.TxFrame = kPreviousFrame;
    const SendResult r = send(b.module);
    QVERIFY(!r.sent());
    QCOMPARE(r.refusal->reason(), Refusal::Reason::OutOfRange);
    QCOMPARE(r.refusal->field(), field);
    QVERIFY(b.written.empty());
    // Parameter bytes are derived before the frame is touched.
    QCOMPARE(b.module.TxFrame, kPreviousFrame);
}

// The checks run in a fixed order: parameters, device ID, channel, then the port. The same bench
// serves all steps, with one obstacle removed at a time, and TxFrame shows how far each call came.
void tst_Module1::refusalOrder()
{
    ModuleBench b;
    b.deviceId = QStringLiteral("256");
    // A parameter out of range is found before the device ID is read.
    QCOMPARE(b.module.SendSpeed(3, 32768, 20).refusal.value().field(), Field::Speed);
    QCOMPARE(b.module.TxFrame, Frame{});
    // With good parameters the device ID stops it, header in place.
    QCOMPARE(b.module.SendSpeed(3, 200, 20).refusal.value().field(), Field::DeviceId);
    QCOMPARE(b.module.TxFrame, frame({0xFF, 0xAA}));

    // Then the channel, once the address is in place.
    b.deviceId = QStringLiteral("7");
    // Channel 256 is refused only after the ID 7 has been written, so three bytes are in place and
    // the command is not.
    QCOMPARE(b.module.SendDistance(256, 1600).refusal.value().field(), Field::Channel);
    QCOMPARE(b.module.TxFrame, frame({0xFF, 0xAA, 0x07}));
    QVERIFY(b.written.empty());

    // A closed port stops a well-formed frame at the write.
    b.portOpen = false;
    // Save has no argument to refuse and the ID is now good, so only the port can stop it.
    const SendResult closed = b.module.SendSave();
    QCOMPARE(closed.refusal.value().reason(), Refusal::Reason::PortClosed);
    QVERIFY(b.written.empty());
}

// No application object is made: the bench supplies the clock and counts the event runs, so no
// real event loop is needed.
QTEST_APPLESS_MAIN(tst_Module1)
#include "tst_module1.moc"
