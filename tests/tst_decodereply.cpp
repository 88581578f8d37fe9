// SPDX-License-Identifier: MIT
#include "decodereply.h"

#include "decodedtext.h"
#include "recordingeffects.h"
#include "startblock.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

// Takes ints because frame bytes above 0x7F would be a narrowing error in a braced list of char.
// The cast in the loop keeps only the low eight bits.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray a;
    for (int b : list)
        a.append(static_cast<char>(b));
    return a;
}

// `base` with the byte at each position of `at` replaced.
QByteArray with(QByteArray base, std::initializer_list<std::pair<int, int>> at)
{
    // `base` is a copy, so the caller's array stays as it was. Each position must already exist in
    // it, since assigning through the index does not lengthen the array. Cut a block after
    // patching it, not before.
    for (auto [i, v] : at)
        base[i] = static_cast<char>(v);
    return base;
}

// The calls recorded for an unmodified StartParameterBlock(), in the order the decoder makes them.
// List comparison is order-sensitive, so reordering the decoder's calls fails the tests. In each
// entry the last word is the value and the words before it name the target; parameterValues()
// relies on that split.
const QStringList kStartBlockEffects = {
    u"text Subdivision 8"_s,
    u"text StepAngle 1.8"_s,
    u"text Distance 1600"_s,
    u"dir 1"_s,
    u"text StartFrequency 50"_s,
    u"text Ramp 20"_s,
    u"text Speed 200"_s,
    u"text RunMode 0"_s,
    u"text StopMode 1"_s,
    u"text Homing 0"_s,
    u"text TriggerMode 0"_s,
    u"text DeviceId 1"_s,
    u"thr 7"_s,
};

// The same block as DecodedText prints it: the rule's name, then space-separated Name=value pairs.
// parameterValues() splits this on spaces, so no value may contain one, and the first literal must
// keep its trailing space.
const QString kStartBlockMeaning =
    u"ParameterBlock Subdivision=8 StepAngle=1.8 Distance=1600 Direction=1 StartFrequency=50 "
    u"Ramp=20 Speed=200 RunMode=0 StopMode=1 Homing=0 TriggerMode=0 DeviceId=1 thr=7"_s;

// Decodes from a buffer of exactly the chunk's size, so that a read past the end is caught
// by the address sanitizer.
QStringList decode(const QByteArray &chunk)
{
    // A QByteArray keeps a terminating zero after its last byte, so reading one past the end of it
    // would go unnoticed. The vector's storage has no such extra byte.
    const std::vector<std::uint8_t> exact(chunk.begin(), chunk.end());
    RecordingEffects fx;
    DecodeReply(exact, fx);
    return fx.calls;
}

// The decoder's value for `chunk`, as DecodedText prints it; from an exact buffer as above.
QString meaningOf(const QByteArray &chunk)
{
    // This goes through the overload without effects, which returns what was decoded. The result
    // prints as an empty string when no rule matched.
    const std::vector<std::uint8_t> exact(chunk.begin(), chunk.end());
    return DecodedText(DecodeReply(exact));
}

} // namespace

// Checks the decoder through both overloads: the value it returns and the effects it causes.
// rules() covers which rules fire and in what order, parameterValues() changes one block field at
// a time, and truncatedBlock() cuts the block at each length below the full 32 bytes.
class tst_DecodeReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void parameterValues_data();
    void parameterValues();
    void truncatedBlock_data();
    void truncatedBlock();
};

// The rows show how a chunk is recognised: bytes 0 and 1 must be FF EF, then byte 4 is the code
// that picks the acknowledgement, status or block rule. The ID rule looks at byte 2 instead, so it
// can fire together with one of the others.
void tst_DecodeReply::rules_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("meaning"); // the value, as DecodedText prints it
    QTest::addColumn<QStringList>("effects");

    QTest::addRow("distance ack") << bytes({0xFF, 0xEF, 0x01, 0x03, 0x03, 0, 0})
                                  << u"DistanceAcknowledged"_s << QStringList{u"ack Command8"_s};
    QTest::addRow("save ack") << bytes({0xFF, 0xEF, 0x01, 0x03, 0x0E, 0, 0}) << u"ParametersSaved"_s
                              << QStringList{u"ack Command34"_s};
    // Five bytes are enough, because the code is at index 4 and nothing after it is needed. Bytes
    // 2 and 3 are zero here, so the acknowledgement does not depend on them.
    QTest::addRow("code byte is the last one")
        << bytes({0xFF, 0xEF, 0, 0, 0x03}) << u"DistanceAcknowledged"_s
        << QStringList{u"ack Command8"_s};
    // The 03 is at index 3 of a four-byte chunk, so there is no code byte and the value must not
    // be taken for one.
    QTest::addRow("code byte missing")
        << bytes({0xFF, 0xEF, 0, 0x03}) << QString() << QStringList{};

    // Input status for both pairs; the first indicator of I1/I2 is Shape4.
    struct Pair
    {
        // The value of byte 5, which tells the two input pairs apart under code 0C.
        int function;
        const char *name, *rule, *first, *second;
    };
    for (const Pair &p : {Pair{0x08, "IN3/IN4", "InputsIn3In4", "Shape1", "Shape2"},
                          Pair{0x09, "I1/I2", "InputsI1I2", "Shape4", "Shape3"}}) {
        const auto ind = [](const char *shape, const char *colour) {
            return QStringLiteral("ind %1 %2")
                .arg(QLatin1StringView(shape), QLatin1StringView(colour));
        };
        const auto status = [&](int s) {
            return bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, p.function, s});
        };
        // The rule, the status with its byte, and the first and second indicator's new state.
        const auto meaning = [&](const char *st, int s, const char *first, const char *second) {
            // Chained arg() calls fill the lowest-numbered placeholders that remain, so the order
            // of the calls matters. The status is padded to two lower-case hex digits: 0x0F prints
            // as 0f.
            return QStringLiteral("%1 %2(%3) %4=%5 %6=%7")
                .arg(QLatin1StringView(p.rule), QLatin1StringView(st))
                .arg(s, 2, 16, QChar(u'0'))
                .arg(QLatin1StringView(p.first), QLatin1StringView(first),
                     QLatin1StringView(p.second), QLatin1StringView(second));
        };
        QTest::addRow("%s 00", p.name)
            << status(0x00) << meaning("NoneActive", 0x00, "white", "white")
            << QStringList{ind(p.first, "white"), ind(p.second, "white")};
        // With 0F only the first indicator is set. The second gets no call at all, rather than
        // being turned white, so it keeps whatever colour it had.
        QTest::addRow("%s 0F", p.name)
            << status(0x0F) << meaning("FirstActive", 0x0F, "red", "unchanged")
            << QStringList{ind(p.first, "red")};
        QTest::addRow("%s F0", p.name)
            << status(0xF0) << meaning("SecondActive", 0xF0, "unchanged", "red")
            << QStringList{ind(p.second, "red")};
        QTest::addRow("%s FF", p.name) << status(0xFF) << meaning("BothActive", 0xFF, "red", "red")
                                       << QStringList{ind(p.first, "red"), ind(p.second, "red")};
        // The status is matched as a whole byte, not bit by bit: 01 and 10 set one bit in either
        // half and still move no indicator. The value reports the byte as not interpreted instead
        // of staying empty.
        QTest::addRow("%s 01", p.name)
            << status(0x01) << meaning("NotInterpreted", 0x01, "unchanged", "unchanged")
            << QStringList{};
        QTest::addRow("%s 10", p.name)
            << status(0x10) << meaning("NotInterpreted", 0x10, "unchanged", "unchanged")
            << QStringList{};
        // Cutting to six bytes leaves the function byte at index 5 but drops the status at index
        // 6, so nothing is decoded.
        QTest::addRow("%s status byte missing", p.name)
            << status(0xFF).left(6) << QString() << QStringList{};
    }
    // 07 and 0A lie just outside the two known functions, 08 and 09. Unlike an unknown status
    // byte, an unknown function gives no value at all.
    QTest::addRow("function 07") << bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x07, 0xFF}) << QString()
                                 << QStringList{};
    QTest::addRow("function 0A") << bytes({0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x0A, 0xFF}) << QString()
                                 << QStringList{};
    QTest::addRow("status whatever byte 3 holds")
        << bytes({0xFF, 0xEF, 0x01, 0x5A, 0x0C, 0x08, 0x0F})
        << u"InputsIn3In4 FirstActive(0f) Shape1=red Shape2=unchanged"_s
        << QStringList{u"ind Shape1 red"_s};

    // Byte 2 is set to BE as well, so with a correct header both the ID rule and the block rule
    // would fire. One row thus shows that each of them needs the header.
    QTest::addRow("header FF EE") << with(StartParameterBlock(), {{1, 0xEE}, {2, 0xBE}})
                                  << QString() << QStringList{};
    QTest::addRow("header EF FF") << with(StartParameterBlock(), {{0, 0xEF}, {1, 0xFF}, {2, 0xBE}})
                                  << QString() << QStringList{};
    // Byte 4 is 03 here, so a check of the leading FF alone would take this frame for a distance
    // acknowledgement. The AA in byte 1 rules it out.
    QTest::addRow("own frame echoed")
        << bytes({0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0, 0, 0xF5}) << QString()
        << QStringList{};

    // BE in byte 2 marks the answer and byte 3 is the ID, 0x0C = 12. Four bytes are enough, so
    // this rule must run even when there is no code byte.
    QTest::addRow("read id") << bytes({0xFF, 0xEF, 0xBE, 0x0C}) << u"DeviceId DeviceId=12"_s
                             << QStringList{u"text DeviceId 12"_s};
    QTest::addRow("read id without the id")
        << bytes({0xFF, 0xEF, 0xBE}) << QString() << QStringList{};
    // The ID is read as unsigned, so FF gives 255 and not -1. The code byte is 0, which matches no
    // further rule.
    QTest::addRow("read id 255") << bytes({0xFF, 0xEF, 0xBE, 0xFF, 0, 0, 0})
                                 << u"DeviceId DeviceId=255"_s
                                 << QStringList{u"text DeviceId 255"_s};
    // The ID rule comes after the acknowledgement and status rules, before save and block.
    QTest::addRow("read id with distance ack")
        << bytes({0xFF, 0xEF, 0xBE, 0x0C, 0x03, 0, 0})
        << u"DistanceAcknowledged; DeviceId DeviceId=12"_s
        << QStringList{u"ack Command8"_s, u"text DeviceId 12"_s};
    QTest::addRow("read id with status")
        << bytes({0xFF, 0xEF, 0xBE, 0x05, 0x0C, 0x09, 0xFF})
        << u"InputsI1I2 BothActive(ff) Shape4=red Shape3=red; DeviceId DeviceId=5"_s
        << QStringList{u"ind Shape4 red"_s, u"ind Shape3 red"_s, u"text DeviceId 5"_s};
    QTest::addRow("read id with save ack")
        << bytes({0xFF, 0xEF, 0xBE, 0x0C, 0x0E, 0, 0}) << u"DeviceId DeviceId=12; ParametersSaved"_s
        << QStringList{u"text DeviceId 12"_s, u"ack Command34"_s};
    // Two different IDs keep the two writes apart: byte 3 gives 0x21 = 33 and byte 31 gives 7. The
    // block is handled last, so its ID is the one that remains in the field.
    QTest::addRow("read id with block")
        << with(StartParameterBlock(), {{2, 0xBE}, {3, 0x21}, {31, 0x07}})
        << u"DeviceId DeviceId=33; "_s +
               QString(kStartBlockMeaning).replace(u"DeviceId=1 "_s, u"DeviceId=7 "_s)
        << QStringList{u"text DeviceId 33"_s} +
               QStringList(kStartBlockEffects).replaceInStrings(u"DeviceId 1"_s, u"DeviceId 7"_s);
    // 31 bytes is one short of a block. The ID is still taken, while the block is reported as
    // short and changes nothing.
    QTest::addRow("read id with a short block")
        << with(StartParameterBlock(), {{2, 0xBE}, {3, 0x21}}).left(31)
        << u"DeviceId DeviceId=33; ShortParameterBlock"_s << QStringList{u"text DeviceId 33"_s};

    QTest::addRow("start values") << StartParameterBlock() << kStartBlockMeaning
                                  << kStartBlockEffects;
    // The last byte used is the device ID at index 31, so 32 bytes is the smallest complete block.
    QTest::addRow("block of exactly 32 bytes")
        << StartParameterBlock().left(32) << kStartBlockMeaning << kStartBlockEffects;
    // The start block has 37 bytes, and 263 more make 300. Bytes after index 31 do not alter the
    // result.
    QTest::addRow("block of 300 bytes") << StartParameterBlock() + QByteArray(263, '\x0F')
                                        << kStartBlockMeaning << kStartBlockEffects;
    // The code byte decides, not the length: a chunk as long as a block but with 03 in byte 4 is
    // only an acknowledgement, and no field is written.
    QTest::addRow("37 bytes answering distance")
        << with(StartParameterBlock(), {{4, 0x03}}) << u"DistanceAcknowledged"_s
        << QStringList{u"ack Command8"_s};
    QTest::addRow("no rule") << bytes({0x00, 0x0F, 0xF0, 0x01, 0x10, 0xAB, 0xFF}) << QString()
                             << QStringList{};
    QTest::addRow("empty") << QByteArray() << QString() << QStringList{};
}

void tst_DecodeReply::rules()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, meaning);
    QFETCH(QStringList, effects);
    // The chunk is decoded twice, once through each overload, so a change to one that the other
    // does not follow shows up as a failure here.
    QCOMPARE(meaningOf(chunk), meaning);
    QCOMPARE(decode(chunk), effects);
}

void tst_DecodeReply::parameterValues_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("value");  // replaces the start value of that field
    QTest::addColumn<QString>("effect"); // replaces the start value's effect of that field

    // Multi-byte fields have the low byte first: 0x40 + 0x9C * 256 = 40000. The value is above
    // 32767, so reading it as a signed 16-bit number would turn it negative.
    QTest::addRow("speed 40000") << with(StartParameterBlock(), {{23, 0x40}, {24, 0x9C}})
                                 << u"Speed=40000"_s << u"text Speed 40000"_s;
    QTest::addRow("subdivision 65535") << with(StartParameterBlock(), {{7, 0xFF}, {8, 0xFF}})
                                       << u"Subdivision=65535"_s << u"text Subdivision 65535"_s;
    QTest::addRow("distance 40000")
        << with(StartParameterBlock(), {{14, 0x40}, {15, 0x9C}, {16, 0x00}}) << u"Distance=40000"_s
        << u"text Distance 40000"_s;
    QTest::addRow("distance 16777215")
        << with(StartParameterBlock(), {{14, 0xFF}, {15, 0xFF}, {16, 0xFF}})
        << u"Distance=16777215"_s << u"text Distance 16777215"_s;
    // The distance has three bytes: 0x80 * 65536 = 8388608. Its top bit is set and the result must
    // stay positive, so the 24 bits are not sign-extended.
    QTest::addRow("distance high byte only")
        << with(StartParameterBlock(), {{14, 0}, {15, 0}, {16, 0x80}}) << u"Distance=8388608"_s
        << u"text Distance 8388608"_s;
    QTest::addRow("start frequency 65535")
        << with(StartParameterBlock(), {{19, 0xFF}, {20, 0xFF}}) << u"StartFrequency=65535"_s
        << u"text StartFrequency 65535"_s;
    QTest::addRow("ramp 256") << with(StartParameterBlock(), {{21, 0x00}, {22, 0x01}})
                              << u"Ramp=256"_s << u"text Ramp 256"_s;
    QTest::addRow("direction 0") << with(StartParameterBlock(), {{18, 0x00}}) << u"Direction=0"_s
                                 << u"dir 0"_s;
    // Any non-zero direction byte is reported as 1, here 2 and in the next row FF, unlike the mode
    // bytes below, which pass through unchanged.
    QTest::addRow("direction 2") << with(StartParameterBlock(), {{18, 0x02}}) << u"Direction=1"_s
                                 << u"dir 1"_s;
    QTest::addRow("direction FF") << with(StartParameterBlock(), {{18, 0xFF}}) << u"Direction=1"_s
                                  << u"dir 1"_s;
    // The angle byte counts hundredths: 255 / 100 = 2.55. The next rows fix the text form: 100
    // prints as 1 without trailing zeros, and 7 as 0.07.
    QTest::addRow("angle FF") << with(StartParameterBlock(), {{9, 0xFF}}) << u"StepAngle=2.55"_s
                              << u"text StepAngle 2.55"_s;
    QTest::addRow("angle 64") << with(StartParameterBlock(), {{9, 0x64}}) << u"StepAngle=1"_s
                              << u"text StepAngle 1"_s;
    QTest::addRow("angle 00") << with(StartParameterBlock(), {{9, 0x00}}) << u"StepAngle=0"_s
                              << u"text StepAngle 0"_s;
    QTest::addRow("angle 07") << with(StartParameterBlock(), {{9, 0x07}}) << u"StepAngle=0.07"_s
                              << u"text StepAngle 0.07"_s;
    QTest::addRow("run mode 7 unchecked")
        << with(StartParameterBlock(), {{27, 0x07}}) << u"RunMode=7"_s << u"text RunMode 7"_s;
    QTest::addRow("stop mode 2") << with(StartParameterBlock(), {{28, 0x02}}) << u"StopMode=2"_s
                                 << u"text StopMode 2"_s;
    QTest::addRow("homing 1") << with(StartParameterBlock(), {{29, 0x01}}) << u"Homing=1"_s
                              << u"text Homing 1"_s;
    QTest::addRow("trigger 1") << with(StartParameterBlock(), {{30, 0x01}}) << u"TriggerMode=1"_s
                               << u"text TriggerMode 1"_s;
    QTest::addRow("device id 200")
        << with(StartParameterBlock(), {{31, 0xC8}}) << u"DeviceId=200"_s << u"text DeviceId 200"_s;
}

void tst_DecodeReply::parameterValues()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, value);
    QFETCH(QString, effect);
    // The value: the start values with only that field's different.
    const QString key = value.section(u'=', 0, 0) + u'=';
    QStringList values = kStartBlockMeaning.split(u' ');
    const auto sameKey = [&](const QString &v) { return v.startsWith(key); };
    // The search starts after the first word, which is the rule's name and not a field. The key
    // includes the equals sign, so a name that merely begins another one cannot match.
    const auto at = std::find_if(values.begin() + 1, values.end(), sameKey);
    QVERIFY2(at != values.end(), "the row's value names no field of the block");
    *at = value;
    QCOMPARE(meaningOf(block), values.join(u' '));

    // Same order as the start values, with only the changed field's effect different.
    const QString field = effect.section(u' ', 0, -2);
    QStringList expected = kStartBlockEffects;
    // Dropping the last word leaves the target: "text Speed 40000" becomes "text Speed", and "dir
    // 0" becomes "dir". The row therefore replaces the start entry for the same field, at its own
    // place in the order.
    const auto same = [&](const QString &e) { return e.section(u' ', 0, -2) == field; };
    const auto it = std::find_if(expected.begin(), expected.end(), same);
    QVERIFY2(it != expected.end(), "the row names no field of the block");
    *it = effect;
    QCOMPARE(decode(block), expected);
}

void tst_DecodeReply::truncatedBlock_data()
{
    // Lengths run from 2, the bare header, to 31. The complete 32-byte block has its own row in
    // rules_data().
    QTest::addColumn<int>("length");
    for (int n = 2; n < 32; ++n)
        QTest::addRow("%d bytes", n) << n;
}

void tst_DecodeReply::truncatedBlock()
{
    QFETCH(int, length);
    // A block cut short changes no field and leaves the threshold where the request put it;
    // the value says so once the code byte is there.
    const QByteArray cut = StartParameterBlock().left(length);
    // Below five bytes the code at index 4 is absent, so nothing shows that a block was meant and
    // the value stays empty.
    QCOMPARE(meaningOf(cut), length >= 5 ? u"ShortParameterBlock"_s : QString());
    QCOMPARE(decode(cut), QStringList{});
    // The ID rule still acts on its own once its four bytes are there.
    const QStringList withId =
        decode(with(StartParameterBlock(), {{2, 0xBE}, {3, 0x09}}).left(length));
    // The block is patched before it is cut, because at lengths 2 and 3 there is no byte 3 to set.
    // From four bytes on the ID 9 is the only effect, even where the short block is reported too.
    QCOMPARE(withId, length >= 4 ? QStringList{u"text DeviceId 9"_s} : QStringList{});
}

// Runs without a GUI application: the effects are recorded as strings, so no widget is needed.
QTEST_GUILESS_MAIN(tst_DecodeReply)
#include "tst_decodereply.moc"
