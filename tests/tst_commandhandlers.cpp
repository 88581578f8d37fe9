// SPDX-License-Identifier: MIT
#include "commandhandlers.h"

#include "modulebench.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace pelx;

// One button click, with the field texts the window would pass.
using Click = std::function<SendResult(Module1 &)>;

// Qt Test stores the values of a data row by metatype, and addColumn and QFETCH look the type up
// there. The macro specialises a Qt template, so these declarations stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(pelx::Frame)
Q_DECLARE_METATYPE(pelx::Field)
Q_DECLARE_METATYPE(Click)

namespace {

const QString kReverse = QStringLiteral("反向"); // Combo5's list entry 0
const QString kForward = QStringLiteral("正向"); // Combo5's list entry 1, its start text

// These helpers turn a button and its texts into a Click that a data row can hold and a test runs
// later on a bench of its own. The lambda copies the two pointers, not the characters, so the
// texts must outlive the row, as string literals do.
Click command16(const char *text3, const char *text1)
{
    return [=](Module1 &m) {
        return Command16Click(m, QString::fromUtf8(text3), QString::fromUtf8(text1));
    };
}

// The fixed third argument is entry 0 of the list, against which the handler compares the chosen
// text. combo5 is copied into the lambda as a QString, so a temporary such as kReverse + u' ' may
// be passed.
Click command26(const QString &combo5, const char *text10)
{
    return
        [=](Module1 &m) { return Command26Click(m, combo5, kReverse, QString::fromUtf8(text10)); };
}

// text7 is the speed and text11 the ramp. A row therefore names the speed first, although the
// frame carries the ramp in bytes 5..6 and the speed after it in bytes 7..8.
Click command15(const char *text7, const char *text11)
{
    return [=](Module1 &m) {
        return Command15Click(m, QString::fromUtf8(text7), QString::fromUtf8(text11));
    };
}

Click command8(const char *text6)
{
    return [=](Module1 &m) { return Command8Click(m, QString::fromUtf8(text6)); };
}

Click mode(ModeSetting setting, const char *text)
{
    return [=](Module1 &m) { return ModeClick(m, setting, QString::fromUtf8(text)); };
}

} // namespace

// Checks which bytes a button handler puts on the port, and when it must put none there. The two
// large tables pair a Click with the frame or the refusal it must lead to, and the test below each
// table runs the Click on a fresh ModuleBench, so no row sees the state of another. The other two
// tests follow the callback of Command35Click, which may run only once the frame has been written.
class tst_CommandHandlers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startValueFrames_data();
    void startValueFrames();
    void fieldValues_data();
    void fieldValues();
    void readParametersRaisesThresholdBetweenWriteAndPause();
    void readParametersStoppedLeavesThreshold_data();
    void readParametersStoppedLeavesThreshold();
};

// Every button with the window's start texts and device ID 1; with a closed port each of them
// must stop at the write.
void tst_CommandHandlers::startValueFrames_data()
{
    // A row streams its values in the order of the columns, and each value must have exactly the
    // type of its column. That is why the bare lambdas below are wrapped in Click(...).
    QTest::addColumn<Click>("click");
    QTest::addColumn<Frame>("expected");

    // The text 8 becomes 08 00 in bytes 5..6, and 1.8 becomes 180, B4 in byte 7. The last byte is
    // the low byte of the sum of the nine before it: here they add up to 0x26A, which leaves 0x6A.
    QTest::addRow("Command16") << command16("8", "1.8")
                               << frame(
                                      {0xFF, 0xAA, 0x01, 0x03, 0x01, 0x08, 0x00, 0xB4, 0x00, 0x6A});
    QTest::addRow("Command26 forward")
        << command26(kForward, "50")
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x01, 0x32, 0x00, 0x00, 0xE4});
    QTest::addRow("Command26 reverse")
        << command26(kReverse, "50")
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x04, 0x00, 0x32, 0x00, 0x00, 0xE3});
    QTest::addRow("Command15") << command15("200", "20")
                               << frame(
                                      {0xFF, 0xAA, 0x01, 0x03, 0x05, 0x14, 0x00, 0xC8, 0x00, 0x8E});
    // 1600 is 0x000640, so bytes 5..7 are 40 06 00 with the low byte first.
    QTest::addRow("Command8") << command8("1600")
                              << frame(
                                     {0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0x00, 0xF6});
    // The four mode frames share one layout: byte 4 tells the setting (0C, 0A, 0B or 0D) and byte
    // 5 carries the value of the field.
    QTest::addRow("Command27 homing") << mode(ModeSetting::Homing, "0")
                                      << frame({0xFF, 0xAA, 0x01, 0x03, 0x0C, 0, 0, 0, 0, 0xB9});
    QTest::addRow("Command29 run mode") << mode(ModeSetting::RunMode, "0")
                                        << frame({0xFF, 0xAA, 0x01, 0x03, 0x0A, 0, 0, 0, 0, 0xB7});
    QTest::addRow("Command28 stop mode") << mode(ModeSetting::StopMode, "1")
                                         << frame({0xFF, 0xAA, 0x01, 0x03, 0x0B, 1, 0, 0, 0, 0xB9});
    QTest::addRow("Command30 trigger mode")
        << mode(ModeSetting::TriggerMode, "0")
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x0D, 0, 0, 0, 0, 0xBA});
    QTest::addRow("Command34 save") << Click([](Module1 &m) { return Command34Click(m); })
                                    << frame({0xFF, 0xAA, 0x01, 0x03, 0x0E, 0, 0, 0, 0, 0xBB});
    QTest::addRow("Command35 read parameters")
        << Click([](Module1 &m) { return Command35Click(m, [] {}); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x0F, 0, 0, 0, 0, 0xBC});
    QTest::addRow("Command32 query done")
        << Click([](Module1 &m) { return Command32Click(m); })
        << frame({0xFF, 0xAA, 0x01, 0x03, 0x02, 0, 0, 0, 0, 0xAF});
    // The set and read ID frames end in the same checksum, because BD + 01 and BE + 00 are equal.
    // Only bytes 2 and 3 tell the two apart.
    QTest::addRow("Command24 set id") << Click([](Module1 &m) { return Command24Click(m); })
                                      << frame({0xFF, 0xAA, 0xBD, 0x01, 0, 0, 0, 0, 0, 0x67});
    QTest::addRow("Command25 read id") << Click([](Module1 &m) { return Command25Click(m); })
                                       << frame({0xFF, 0xAA, 0xBE, 0, 0, 0, 0, 0, 0, 0x67});
    // The function number goes into byte 6. The bytes before it add up to 0x1BB, so the checksum
    // is BB + fn, at most C4 for 9, and needs no cut to a byte. fn is captured by value because
    // the loop is long over when the row runs.
    for (int fn = 0; fn <= 9; ++fn) {
        QTest::addRow("io function %d", fn)
            << Click([fn](Module1 &m) { return IoButtonClick(m, static_cast<std::uint8_t>(fn)); })
            << frame({0xFF, 0xAA, 0x01, 0x00, 0x0C, 0x05, fn, 0, 0, 0xBB + fn});
    }
}

void tst_CommandHandlers::startValueFrames()
{
    QFETCH(Click, click);
    QFETCH(Frame, expected);

    // The frame buffer starts full of other bytes, so a handler that forgets to set one, even a
    // zero at the end, no longer matches the expected frame.
    ModuleBench b;
    b.module.TxFrame = frame({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA});
    QVERIFY(click(b.module).sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(b.written.front(), expected);

    // A second bench starts with an empty list of writes, so the last check speaks for the refused
    // click alone and not for the one sent above.
    ModuleBench closed;
    closed.portOpen = false;
    const SendResult r = click(closed.module);
    QVERIFY(!r.sent());
    QCOMPARE(r.refusal->reason(), Refusal::Reason::PortClosed);
    QVERIFY(closed.written.empty());
}

// Conversions and ranges of each field. `field` is empty when the frame goes out as `expected`;
// otherwise the click must stop with that Field and write nothing.
void tst_CommandHandlers::fieldValues_data()
{
    QTest::addColumn<Click>("click");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<Frame>("expected");
    QTest::addColumn<std::optional<Field>>("field");
    const QString id1 = QStringLiteral("1");
    // An empty optional of the column's exact type; a plain std::nullopt has a type of its own and
    // could not be streamed into the row.
    const std::optional<Field> sent;

    // Step angle: the angle times 100 in byte 7.
    QTest::addRow("angle 2.55") << command16("8", "2.55") << id1
                                << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0x08, 0x00, 0xFF, 0})
                                << sent;
    // A half goes to the even neighbour: 1.805 gives 180.5 and becomes 180 (B4), while 1.815 gives
    // 181.5 and becomes 182 (B6). Rounding halves up would send 181 for the first.
    QTest::addRow("angle 1.805 to even")
        << command16("8", "1.805") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0x08, 0x00, 0xB4, 0}) << sent;
    QTest::addRow("angle 1.815 to even")
        << command16("8", "1.815") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0x08, 0x00, 0xB6, 0}) << sent;
    QTest::addRow("angle empty") << command16("8", "") << id1
                                 << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0x08, 0x00, 0x00, 0})
                                 << sent;
    // 2.56 gives 256, one more than byte 7 can hold, and -1 gives -100. 400 gives 40000, which is
    // past 32767 as well; the refusal must name the angle in all three cases.
    QTest::addRow("angle 2.56") << command16("8", "2.56") << id1 << Frame{}
                                << std::optional(Field::StepAngle);
    QTest::addRow("angle -1") << command16("8", "-1") << id1 << Frame{}
                              << std::optional(Field::StepAngle);
    QTest::addRow("angle 400 beyond int16")
        << command16("8", "400") << id1 << Frame{} << std::optional(Field::StepAngle);

    // Subdivision: bytes 5..6, low first.
    QTest::addRow("subdivision 256")
        << command16("256", "1.8") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0x00, 0x01, 0xB4, 0}) << sent;
    // 32767 is 0x7FFF and goes out as FF 7F. It is the largest value accepted: 32768 would fit
    // into two bytes but not into a signed 16-bit number.
    QTest::addRow("subdivision 32767")
        << command16("32767", "1.8") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0xFF, 0x7F, 0xB4, 0}) << sent;
    QTest::addRow("subdivision empty")
        << command16("", "1.8") << id1 << withChecksum({0xFF, 0xAA, 1, 3, 0x01, 0, 0, 0xB4, 0})
        << sent;
    QTest::addRow("subdivision 32768")
        << command16("32768", "1.8") << id1 << Frame{} << std::optional(Field::Subdivision);
    QTest::addRow("subdivision -1")
        << command16("-1", "1.8") << id1 << Frame{} << std::optional(Field::Subdivision);
    QTest::addRow("subdivision read before angle")
        << command16("32768", "2.56") << id1 << Frame{} << std::optional(Field::Subdivision);

    // Direction: only the exact text of entry 0 is reverse.
    QTest::addRow("direction empty")
        << command26(QString(), "50") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 1, 0x32, 0, 0}) << sent;
    QTest::addRow("direction typed word")
        << command26(QStringLiteral("backwards"), "50") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 1, 0x32, 0, 0}) << sent;
    QTest::addRow("direction reverse with a blank")
        << command26(kReverse + u' ', "50") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 1, 0x32, 0, 0}) << sent;
    // Both texts are given by hand here, because command26 always passes kReverse as entry 0 and
    // its characters have no upper and lower case.
    QTest::addRow("direction compared case-sensitively") << Click([](Module1 &m) {
        return Command26Click(m, QStringLiteral("reverse"), QStringLiteral("Reverse"),
                              QStringLiteral("50"));
    }) << id1 << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 1, 0x32, 0, 0})
                                                         << sent;

    // Start frequency: bytes 6..7.
    QTest::addRow("start frequency 32767")
        << command26(kReverse, "32767") << id1
        << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 0, 0xFF, 0x7F, 0}) << sent;
    QTest::addRow("start frequency empty")
        << command26(kForward, "") << id1 << withChecksum({0xFF, 0xAA, 1, 3, 0x04, 1, 0, 0, 0})
        << sent;
    QTest::addRow("start frequency 32768")
        << command26(kForward, "32768") << id1 << Frame{} << std::optional(Field::StartFrequency);
    QTest::addRow("start frequency -1")
        << command26(kForward, "-1") << id1 << Frame{} << std::optional(Field::StartFrequency);

    // Speed: bytes 7..8, its fraction settled by the low byte alone.
    const auto speedFrame = [](int low, int high) {
        // The ramp stays at 20 (14 00), so the rows vary just the two speed bytes. 20000 is 0x4E20
        // and is therefore written as 0x20, 0x4E.
        return withChecksum({0xFF, 0xAA, 1, 3, 0x05, 0x14, 0x00, low, high});
    };
    QTest::addRow("speed 20000") << command15("20000", "20") << id1 << speedFrame(0x20, 0x4E)
                                 << sent;
    QTest::addRow("speed 32767") << command15("32767", "20") << id1 << speedFrame(0xFF, 0x7F)
                                 << sent;
    // The low byte is rounded half to even: 200.5 goes down to 200 (C8), 201.5 up to 202 (CA).
    QTest::addRow("speed 200.5") << command15("200.5", "20") << id1 << speedFrame(0xC8, 0) << sent;
    QTest::addRow("speed 201.5") << command15("201.5", "20") << id1 << speedFrame(0xCA, 0) << sent;
    QTest::addRow("speed empty") << command15("", "20") << id1 << speedFrame(0, 0) << sent;
    // Rounding does not carry into the high byte. 255.5 rounds to 256 in the low byte and is
    // refused, instead of going out as 00 01; 32767.5 has the same low part, 127 * 256 being taken
    // off.
    for (const char *speed : {"32768", "255.5", "-0.5", "32767.5"}) {
        QTest::addRow("speed %s", speed)
            << command15(speed, "20") << id1 << Frame{} << std::optional(Field::Speed);
    }

    // Ramp: bytes 5..6; converted in the handler, so it is refused ahead of the speed.
    QTest::addRow("ramp 300") << command15("200", "300") << id1
                              << withChecksum({0xFF, 0xAA, 1, 3, 0x05, 0x2C, 0x01, 0xC8, 0})
                              << sent;
    QTest::addRow("ramp empty") << command15("200", "") << id1
                                << withChecksum({0xFF, 0xAA, 1, 3, 0x05, 0, 0, 0xC8, 0}) << sent;
    QTest::addRow("ramp -1") << command15("200", "-1") << id1 << Frame{}
                             << std::optional(Field::Ramp);
    QTest::addRow("ramp 32768 with speed 32768")
        << command15("32768", "32768") << id1 << Frame{} << std::optional(Field::Ramp);

    // Distance: bytes 5..7, low first.
    const auto distanceFrame = [](int low, int middle, int high) {
        return withChecksum({0xFF, 0xAA, 1, 3, 0x03, low, middle, high, 0});
    };
    // Three bytes reach up to 0xFFFFFF, which is 16777215; one more is refused below. 65536 is
    // 0x010000 and sets the high byte alone.
    QTest::addRow("distance 16777215")
        << command8("16777215") << id1 << distanceFrame(0xFF, 0xFF, 0xFF) << sent;
    QTest::addRow("distance 65536") << command8("65536") << id1 << distanceFrame(0, 0, 1) << sent;
    // 1600 is 6 * 256 + 64, so 1600.5 leaves 64.5 for the low byte, which goes to the even 64
    // (40). 1601.5 leaves 65.5 and goes to 66 (42).
    QTest::addRow("distance 1600.5")
        << command8("1600.5") << id1 << distanceFrame(0x40, 0x06, 0) << sent;
    QTest::addRow("distance 1601.5")
        << command8("1601.5") << id1 << distanceFrame(0x42, 0x06, 0) << sent;
    QTest::addRow("distance empty") << command8("") << id1 << distanceFrame(0, 0, 0) << sent;
    // 255.6 is far below the upper limit, yet its low byte rounds to 256, so it is refused like
    // the values outside the range.
    for (const char *distance : {"16777216", "255.6", "-1"}) {
        QTest::addRow("distance %s", distance)
            << command8(distance) << id1 << Frame{} << std::optional(Field::Distance);
    }

    // Mode values: ToByte of the field, not checked against the board's list.
    const auto modeFrame = [](int code, int value) {
        return withChecksum({0xFF, 0xAA, 1, 3, code, value, 0, 0, 0});
    };
    QTest::addRow("homing 256") << mode(ModeSetting::Homing, "256") << id1 << Frame{}
                                << std::optional(Field::Homing);
    QTest::addRow("run mode -1") << mode(ModeSetting::RunMode, "-1") << id1 << Frame{}
                                 << std::optional(Field::RunMode);
    QTest::addRow("stop mode 256")
        << mode(ModeSetting::StopMode, "256") << id1 << Frame{} << std::optional(Field::StopMode);
    QTest::addRow("trigger mode -1") << mode(ModeSetting::TriggerMode, "-1") << id1 << Frame{}
                                     << std::optional(Field::TriggerMode);
    // Mode values round half to even too: 2.5 is sent as 2 and the 3.5 of the next row as 4.
    QTest::addRow("stop mode 2.5")
        << mode(ModeSetting::StopMode, "2.5") << id1 << modeFrame(0x0B, 2) << sent;
    QTest::addRow("trigger mode 3.5")
        << mode(ModeSetting::TriggerMode, "3.5") << id1 << modeFrame(0x0D, 4) << sent;
    QTest::addRow("run mode 7") << mode(ModeSetting::RunMode, "7") << id1 << modeFrame(0x0A, 7)
                                << sent;
    QTest::addRow("homing empty") << mode(ModeSetting::Homing, "") << id1 << modeFrame(0x0C, 0)
                                  << sent;

    // Set ID takes the field as the new ID in byte 3; read ID reads no field at all.
    const Click setId = [](Module1 &m) { return Command24Click(m); };
    const Click readId = [](Module1 &m) { return Command25Click(m); };
    QTest::addRow("set id 5") << setId << QStringLiteral("5")
                              << frame({0xFF, 0xAA, 0xBD, 0x05, 0, 0, 0, 0, 0, 0x6B}) << sent;
    QTest::addRow("set id 2.5") << setId << QStringLiteral("2.5")
                                << withChecksum({0xFF, 0xAA, 0xBD, 0x02, 0, 0, 0, 0, 0}) << sent;
    QTest::addRow("set id 256") << setId << QStringLiteral("256") << Frame{}
                                << std::optional(Field::DeviceId);
    QTest::addRow("set id -1") << setId << QStringLiteral("-1") << Frame{}
                               << std::optional(Field::DeviceId);
    // Texts that stop other buttons, and a good ID as well, must all lead to the same frame with
    // byte 3 at zero.
    for (const char *text : {"", "256", "-1", "abc", "5"}) {
        QTest::addRow("read id with \"%s\"", text)
            << readId << QString::fromUtf8(text)
            << frame({0xFF, 0xAA, 0xBE, 0, 0, 0, 0, 0, 0, 0x67}) << sent;
    }

    // Which check stops first when the device ID is bad too: a parameter button converts its
    // fields before the address is read; a mode button reads the address first.
    const QString badId = QStringLiteral("256");
    QTest::addRow("bad id, bad subdivision")
        << command16("32768", "1.8") << badId << Frame{} << std::optional(Field::Subdivision);
    QTest::addRow("bad id, bad distance")
        << command8("-1") << badId << Frame{} << std::optional(Field::Distance);
    // The counterpart of the row above: only when its own field passes does the parameter button
    // get as far as the bad address.
    QTest::addRow("bad id, good distance")
        << command8("1600") << badId << Frame{} << std::optional(Field::DeviceId);
    QTest::addRow("bad id, bad homing")
        << mode(ModeSetting::Homing, "256") << badId << Frame{} << std::optional(Field::DeviceId);
    QTest::addRow("bad id, query done") << Click([](Module1 &m) { return Command32Click(m); })
                                        << badId << Frame{} << std::optional(Field::DeviceId);
    QTest::addRow("bad id, io button") << Click([](Module1 &m) { return IoButtonClick(m, 8); })
                                       << badId << Frame{} << std::optional(Field::DeviceId);
}

// Runs one row of the table. With a field set, the refusal must be OutOfRange for that very field,
// and the test ends there; without one, exactly one frame must have been written.
void tst_CommandHandlers::fieldValues()
{
    QFETCH(Click, click);
    QFETCH(QString, deviceId);
    QFETCH(Frame, expected);
    QFETCH(std::optional<Field>, field);

    ModuleBench b;
    b.deviceId = deviceId;
    const SendResult r = click(b.module);
    if (field) {
        QVERIFY(!r.sent());
        QCOMPARE(r.refusal->reason(), Refusal::Reason::OutOfRange);
        QCOMPARE(r.refusal->field(), field);
        QVERIFY(b.written.empty());
        return;
    }
    QVERIFY(r.sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(b.written.front(), expected);
}

// The callback notes how many frames were written and how often events had run at the moment it is
// called. These two numbers place it after the write and before the pause.
void tst_CommandHandlers::readParametersRaisesThresholdBetweenWriteAndPause()
{
    ModuleBench b;
    b.module.TxPauseMs = 20;
    b.step = 1;
    std::size_t writtenAtCall = 0;
    // Starts at -1, so that a callback that never ran cannot pass for one that saw zero event
    // runs.
    int eventRunsAtCall = -1;
    int calls = 0;
    const SendResult r = Command35Click(b.module, [&] {
        ++calls;
        writtenAtCall = b.written.size();
        eventRunsAtCall = b.eventRuns;
    });
    QVERIFY(r.sent());
    QCOMPARE(calls, 1);
    QCOMPARE(writtenAtCall, 1u);  // after the write
    QCOMPARE(eventRunsAtCall, 0); // before the pause
    QVERIFY(b.eventRuns > 0);     // and the pause still ran
}

// The two ways in which the read can stop before its write: a closed port, and a device ID just
// past either end of what one byte holds.
void tst_CommandHandlers::readParametersStoppedLeavesThreshold_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::addRow("port closed") << false << QStringLiteral("1") << Refusal::Reason::PortClosed;
    QTest::addRow("device id 256") << true << QStringLiteral("256") << Refusal::Reason::OutOfRange;
    QTest::addRow("device id -1") << true << QStringLiteral("-1") << Refusal::Reason::OutOfRange;
}

void tst_CommandHandlers::readParametersStoppedLeavesThreshold()
{
    QFETCH(bool, portOpen);
    QFETCH(QString, deviceId);
    QFETCH(Refusal::Reason, reason);

    ModuleBench b;
    b.portOpen = portOpen;
    b.deviceId = deviceId;
    // Set only by the callback, so it stays false as long as a refused read leaves the caller's
    // threshold alone.
    bool raised = false;
    const SendResult r = Command35Click(b.module, [&] { raised = true; });
    QVERIFY(!r.sent());
    QCOMPARE(r.refusal->reason(), reason);
    QVERIFY(!raised);
    QVERIFY(b.written.empty());
}

// Runs the tests without creating an application object; the handlers are driven through the bench
// alone, with no window.
QTEST_APPLESS_MAIN(tst_CommandHandlers)
#include "tst_commandhandlers.moc"
