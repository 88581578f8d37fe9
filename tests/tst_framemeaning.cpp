// SPDX-License-Identifier: MIT
#include "framemeaning.h"

#include "commandhandlers.h"
#include "decodedtext.h"
#include "modulebench.h"
#include "startblock.h"

#include <QTest>

#include <functional>

using namespace pelx;
using namespace Qt::StringLiterals;

using Build = std::function<SendResult(Module1 &)>;
// Test tables keep their cells by metatype, so the function type has to be declared to Qt before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(pelx::Command)

namespace {

// fromHex skips characters that are not hex digits, so a mistyped digit in a row shortens the
// frame instead of failing here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Copies the bytes into the vector type that DescribeFrame and DescribeChunk are given. Each char
// becomes unsigned on the way, so a byte FF arrives as 255 and not as -1.
std::vector<std::uint8_t> exact(const QByteArray &a)
{
    return {a.begin(), a.end()};
}

} // namespace

// Checks both directions of the line: DescribeFrame on frames sent to the board, DescribeChunk on
// chunks received from it. Qt Test pairs each slot with the table of the same name ending in _data
// and runs it once per row; the column names and types must match the QFETCH lines.
class tst_FrameMeaning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesFromTheSenders_data();
    void framesFromTheSenders();
    void framesNotBuiltByTheConsole_data();
    void framesNotBuiltByTheConsole();
    void chunks_data();
    void chunks();
};

// Each row holds the sender call itself, not a copy of its bytes, so sender and reader are tested
// against each other: if one changes its layout alone, the row fails.
void tst_FrameMeaning::framesFromTheSenders_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("deviceId"); // -1: none
    // Rows that leave out the last argument expect a frame addressed to device 1.
    const auto row = [](const char *name, Build b, Command c, const char *values, int id = 1) {
        QTest::addRow("%s", name) << b << c << QString::fromLatin1(values) << id;
    };
    row(
        "stop", [](Module1 &m) { return m.SendStop(3); }, Command::Stop, "");
    row(
        "forward", [](Module1 &m) { return m.SendForward(3); }, Command::Forward, "");
    row(
        "reverse", [](Module1 &m) { return m.SendReverse(3); }, Command::Reverse, "");
    row(
        "run", [](Module1 &m) { return m.SendRun(3); }, Command::Run, "");
    // The button number passed to IoButtonClick comes back as IoFunction (1 here, 8 in the next
    // row), while IoArgument is 5 in both.
    row(
        "LED on", [](Module1 &m) { return IoButtonClick(m, 1); }, Command::IoControl,
        "IoArgument=5 IoFunction=1");
    row(
        "read IN3/IN4", [](Module1 &m) { return IoButtonClick(m, 8); }, Command::IoControl,
        "IoArgument=5 IoFunction=8");
    row(
        "motor setup", [](Module1 &m) { return Command16Click(m, u"8"_s, u"1.8"_s); },
        Command::MotorSetup, "Subdivision=8 StepAngle=1.8");
    row(
        "motor setup high", [](Module1 &m) { return Command16Click(m, u"32767"_s, u"2.55"_s); },
        Command::MotorSetup, "Subdivision=32767 StepAngle=2.55");
    row(
        "reverse, start frequency",
        [](Module1 &m) { return Command26Click(m, u"反向"_s, u"反向"_s, u"50"_s); },
        Command::SetStartFrequency, "Direction=0 StartFrequency=50");
    // The values come back in another order than the arguments: speed is passed first, but Ramp is
    // listed first. ValuesText is compared as one string, so the order counts.
    row(
        "speed", [](Module1 &m) { return Command15Click(m, u"20000"_s, u"20"_s); },
        Command::SetSpeed, "Ramp=20 Speed=20000");
    // 16777215 is 2^24 - 1, which needs three full bytes; losing one of them would give 65535.
    row(
        "distance", [](Module1 &m) { return Command8Click(m, u"16777215"_s); },
        Command::SetDistance, "Distance=16777215");
    row(
        "homing", [](Module1 &m) { return ModeClick(m, ModeSetting::Homing, u"1"_s); },
        Command::SetHoming, "Homing=1");
    row(
        "run mode", [](Module1 &m) { return ModeClick(m, ModeSetting::RunMode, u"4"_s); },
        Command::SetRunMode, "RunMode=4");
    row(
        "stop mode", [](Module1 &m) { return ModeClick(m, ModeSetting::StopMode, u"2"_s); },
        Command::SetStopMode, "StopMode=2");
    row(
        "trigger mode", [](Module1 &m) { return ModeClick(m, ModeSetting::TriggerMode, u"1"_s); },
        Command::SetTriggerMode, "TriggerMode=1");
    row(
        "save", [](Module1 &m) { return Command34Click(m); }, Command::SaveParameters, "");
    // The callback is left empty because this test looks only at the frame written.
    row(
        "read parameters", [](Module1 &m) { return Command35Click(m, [] {}); },
        Command::ReadParameters, "");
    row(
        "query done", [](Module1 &m) { return Command32Click(m); }, Command::QueryDone, "");
    // The ID being set is a value of the command, not the address of a device, so it is expected
    // in the values and deviceId stays empty (-1).
    row(
        "set ID", [](Module1 &m) { return Command24Click(m); }, Command::SetId, "DeviceId=1", -1);
    row(
        "read ID", [](Module1 &m) { return Command25Click(m); }, Command::ReadId, "", -1);
}

// Runs the sender on a fresh bench, then describes the one frame it wrote.
void tst_FrameMeaning::framesFromTheSenders()
{
    QFETCH(Build, build);
    QFETCH(Command, command);
    QFETCH(QString, values);
    QFETCH(int, deviceId);
    ModuleBench bench;
    QVERIFY(build(bench.module).sent());
    // Must come before front(): a failed QCOMPARE leaves the function, so an empty list is never
    // read.
    QCOMPARE(bench.written.size(), 1u);
    const FrameMeaning m = DescribeFrame(bench.written.front());
    QCOMPARE(m.command, command);
    QCOMPARE(ValuesText(m.values), values);
    QVERIFY(m.checksumOk);
    QCOMPARE(m.deviceId ? int(*m.deviceId) : -1, deviceId);
}

void tst_FrameMeaning::framesNotBuiltByTheConsole_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("checksumOk");
    // The first nine bytes add up to 0x1B6, so the tenth would have to be B6 and not 00. The
    // command is still recognised; only checksumOk turns false.
    QTest::addRow("wrong checksum") << hex("ffaa0103090000000000") << Command::Run << false;
    QTest::addRow("a reply, not a command")
        << hex("ffef0103090000000000") << Command::Unknown << false;
    // The sum is 0x1BD and the last byte BD, so the checksum holds although the code is unknown:
    // the two results are independent.
    QTest::addRow("unknown code") << hex("ffaa01031000000000bd") << Command::Unknown << true;
    // B6 is the right sum of the eight bytes before it, yet a frame one byte short must not pass
    // as Run or as having a good checksum.
    QTest::addRow("nine bytes") << hex("ffaa010309000000b6") << Command::Unknown << false;
    // Device 0xBD addressed with Run is a Run, not a SetId.
    QTest::addRow("run to device BD")
        << hex("ffaabd030900000000") + char(0x72) << Command::Run << true;
    // The fourth byte is 00 here, where the Run frames have 03. The sum is 0x1C4, which gives the
    // last byte C4.
    QTest::addRow("IoControl needs channel 0")
        << hex("ffaa01000c05090000c4") << Command::IoControl << true;
}

void tst_FrameMeaning::framesNotBuiltByTheConsole()
{
    QFETCH(QByteArray, frame);
    QFETCH(Command, command);
    QFETCH(bool, checksumOk);
    const FrameMeaning m = DescribeFrame(exact(frame));
    QCOMPARE(m.command, command);
    QCOMPARE(m.checksumOk, checksumOk);
    // An unknown frame must not offer values or a device, even when its bytes could be read as
    // such.
    if (command == Command::Unknown)
        QVERIFY(m.values.empty() && !m.deviceId);
}

// The expected text names every rule that matches the chunk, with "; " between two matches; an
// empty text means that none did.
void tst_FrameMeaning::chunks_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("matches");
    QTest::addColumn<bool>("shortBlock");
    QTest::addRow("distance ack") << hex("ffef01030300") << "DistanceAcknowledged" << false;
    // The sixth byte picks the input pair (08 for IN3/IN4, 09 for I1/I2) and the seventh is the
    // status: 0F the first input, F0 the second, FF both, 00 none. For IN3/IN4 the shape of the
    // inactive input is left unchanged.
    QTest::addRow("IN3 active") << hex("ffef01000c080f")
                                << "InputsIn3In4 FirstActive(0f) Shape1=red Shape2=unchanged"
                                << false;
    QTest::addRow("IN4 active") << hex("ffef01000c08f0")
                                << "InputsIn3In4 SecondActive(f0) Shape1=unchanged Shape2=red"
                                << false;
    QTest::addRow("I1/I2 both") << hex("ffef01000c09ff")
                                << "InputsI1I2 BothActive(ff) Shape4=red Shape3=red" << false;
    // Unlike the inactive input of the IN3/IN4 rows, these shapes are set back to white.
    QTest::addRow("I1/I2 none") << hex("ffef01000c0900")
                                << "InputsI1I2 NoneActive(00) Shape4=white Shape3=white" << false;
    QTest::addRow("status not interpreted")
        << hex("ffef01000c0801")
        << "InputsIn3In4 NotInterpreted(01) Shape1=unchanged Shape2=unchanged" << false;
    QTest::addRow("status one byte short") << hex("ffef01000c08") << "" << false;
    QTest::addRow("function 7") << hex("ffef01000c070f") << "" << false;
    QTest::addRow("device ID 12") << hex("ffefbe0c") << "DeviceId DeviceId=12" << false;
    // One chunk can match two rules: 0C gives device ID 12, and the 0E in the fifth byte, where
    // the save acknowledgement below has it too, also reports the save.
    QTest::addRow("device ID with save")
        << hex("ffefbe0c0e") << "DeviceId DeviceId=12; ParametersSaved" << false;
    QTest::addRow("save ack") << hex("ffef01030e0000") << "ParametersSaved" << false;
    QTest::addRow("parameter block")
        << StartParameterBlock()
        << "ParameterBlock Subdivision=8 StepAngle=1.8 Distance=1600 Direction=1 "
           "StartFrequency=50 Ramp=20 Speed=200 RunMode=0 StopMode=1 Homing=0 TriggerMode=0 "
           "DeviceId=1 thr=7"
        << false;
    // A block cut to 31 bytes gives no values at all, only the mark that it was short.
    QTest::addRow("short parameter block")
        << StartParameterBlock().first(31) << "ShortParameterBlock" << true;
    QTest::addRow("header reversed") << hex("efff01030300") << "" << false;
    QTest::addRow("unrecognised") << hex("000ff00110abff") << "" << false;
    QTest::addRow("answer to Run, no rule reads it") << hex("ffef01030900") << "" << false;
    QTest::addRow("reply header alone") << hex("ffef") << "" << false;
}

// Besides the row's own text, checks the flags that hold for every row.
void tst_FrameMeaning::chunks()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, matches);
    QFETCH(bool, shortBlock);
    const ChunkMeaning m = DescribeChunk(exact(chunk));
    QCOMPARE(DecodedText(m), matches);
    QCOMPARE(m.shortParameterBlock, shortBlock);
    // An answer of the board, read by a rule or not, starts with the reply header.
    QCOMPARE(m.replyHeader, chunk.startsWith("\xFF\xEF"));
    // Every chunk in the table has at least two bytes and counts as decoded, even when no rule
    // matches it.
    QVERIFY(m.decoded);
    QVERIFY(!m.repaired);

    // The second argument alone decides the repaired flag here, since the bytes are the same as
    // above.
    QVERIFY(DescribeChunk(exact(chunk), true).repaired);
    // A single byte is too little to decode, while the two-byte row with the header alone is
    // enough.
    QVERIFY(!DescribeChunk(exact(chunk.first(1))).decoded);
}

// Runs the tests without creating a QCoreApplication, so a test added here cannot rely on an event
// loop.
QTEST_APPLESS_MAIN(tst_FrameMeaning)
#include "tst_framemeaning.moc"
