// SPDX-License-Identifier: MIT
#include "parameterfile.h"

#include <QTest>

using namespace pelx;
using Kind = ParameterFileError::Kind;

// These tests check the reading, writing and range checking of parameter files, entirely on bytes
// in memory. Most inputs are a hand-written example: the refusal cases edit a copy of it as text,
// which can express faults such as a repeated key that a JSON object could not hold. A parse gives
// a variant holding either the file or an error, so a test first checks which alternative it got
// and then reads it. The table of bad inputs feeds one checking function that compares the error's
// kind and key.
Q_DECLARE_METATYPE(pelx::ParameterFileError::Kind)

namespace {

// The documented example, written out by hand rather than by SerializeParameterFile.
const char kExample[] = R"({
  "format": "pelx-parameters",
  "version": 1,
  "created": "2026-12-22T08:30:00.000Z",
  "source": { "program": "pelx", "port": "/dev/ttyUSB0", "id": 7 },
  "parameters": {
    "subdivision": 16, "step_angle": 0.9, "distance": 3200, "direction": "reverse",
    "start_frequency": 80, "ramp": 30, "speed": 300,
    "homing": 1, "run_mode": 2, "stop_mode": 2, "trigger_mode": 1, "id": 7
  }
})";

// The example with one parameter's value text replaced (or the key removed when `value` is
// null), or with `extra` added to the parameters.
QByteArray withParameter(const char *key, const char *value, const char *extra = nullptr)
{
    // The edits work on a copy, so the constant stays whole for the next case.
    QByteArray text(kExample);
    const QByteArray k = QByteArray("\"") + key + "\": ";
    // The search starts at the parameters object because "id" also stands in "source", earlier in
    // the text. With key "id" the match is therefore the board's 7 in the parameters, not the one
    // beside the port.
    const qsizetype at = text.indexOf(k, text.indexOf("\"parameters\""));
    Q_ASSERT(at >= 0);
    qsizetype end = at + k.size();
    // A value ends at a comma or a line end. This holds for the example's values, none of which
    // contains a comma itself.
    while (text[end] != ',' && text[end] != '\n')
        ++end;
    if (value) {
        // The value goes in as raw text, so a string needs its own quotes, and it may carry more
        // pairs: "300, \"speed\": 200" yields two speed keys.
        text.replace(at + k.size(), end - at - k.size(), value);
    } else {
        // Exactly one comma must go with the key, or the text would stop being JSON and the test
        // would see NotJson instead of MissingKey. For "speed" it is the comma after 300; for
        // "id", the last key, it is the one after trigger_mode's value.
        qsizetype from = at;
        if (text[end] == ',')
            ++end;
        else // the last key: its comma stands before it
            from = text.lastIndexOf(',', at);
        text.remove(from, end - from);
    }
    // The extra pair becomes the first parameter, with a comma after it, so the keys that follow
    // need no change.
    if (extra)
        text.replace("\"parameters\": {", QByteArray("\"parameters\": { ") + extra + ",");
    return text;
}

} // namespace

class tst_ParameterFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheDocumentedLayout()
    {
        const auto parsed = ParseParameterFile(kExample);
        QVERIFY(std::holds_alternative<ParameterFile>(parsed));
        const ParameterFile &file = std::get<ParameterFile>(parsed);
        const ParameterValues &v = file.values;
        QCOMPARE(v.subdivision, 16.0);
        QCOMPARE(v.stepAngle, 0.9);
        QCOMPARE(v.distance, 3200.0);
        // The file's word "reverse" becomes false here; the direction is the one parameter held as
        // a bool.
        QCOMPARE(v.forward, false);
        QCOMPARE(v.startFrequency, 80.0);
        QCOMPARE(v.ramp, 30.0);
        QCOMPARE(v.speed, 300.0);
        QCOMPARE(v.homing, 1.0);
        QCOMPARE(v.runMode, 2.0);
        QCOMPARE(v.stopMode, 2.0);
        QCOMPARE(v.triggerMode, 1.0);
        QCOMPARE(v.deviceId, 7.0);
        QCOMPARE(file.source.program, QStringLiteral("pelx"));
        QCOMPARE(file.source.port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(file.source.id, std::optional<int>(7));
        QCOMPARE(file.source.created, QDateTime(QDate(2026, 12, 22), QTime(8, 30), Qt::UTC));
    }

    void roundTripsEveryValue()
    {
        ParameterFile file;
        // A distinct value for each key, set through the generic accessor that the front ends
        // use, so that a key mapped to the wrong member shows as a mismatch.
        double value = 1;
        // The counter also advances on the step angle, so no two keys get the same count. The
        // counts are whole numbers because the parser refuses a fraction in fields such as speed,
        // while 2.55 tests that the step angle keeps its decimals.
        for (ParameterKey key : AllParameterKeys()) {
            SetValue(file.values, key, key == ParameterKey::StepAngle ? 2.55 : value);
            value += 1;
        }
        file.values.forward = false;
        // The 678 milliseconds make a time written to whole seconds fail the comparison below.
        file.source = {QStringLiteral("pelx-console"), QStringLiteral("COM3"), 12,
                       QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC)};

        const QByteArray bytes = SerializeParameterFile(file);
        const auto parsed = ParseParameterFile(bytes);
        QVERIFY2(std::holds_alternative<ParameterFile>(parsed), bytes.constData());
        const ParameterFile &back = std::get<ParameterFile>(parsed);
        QCOMPARE(back.values, file.values);
        QCOMPARE(back.source.program, file.source.program);
        QCOMPARE(back.source.port, file.source.port);
        QCOMPARE(back.source.id, file.source.id);
        QCOMPARE(back.source.created, file.source.created);
        // The name tables must be inverses of each other: a key turned into its name and back
        // gives the same key.
        for (ParameterKey key : AllParameterKeys())
            QCOMPARE(KeyFromName(KeyName(key)), std::optional<ParameterKey>(key));
    }

    void startValuesAreSendable()
    {
        QCOMPARE(FirstOutOfRange(ParameterValues{}), std::nullopt);
        // A default file must pass the parser's own checks too, not just FirstOutOfRange, and come
        // back equal.
        const auto parsed = ParseParameterFile(SerializeParameterFile({}));
        QVERIFY(std::holds_alternative<ParameterFile>(parsed));
        QCOMPARE(std::get<ParameterFile>(parsed).values, ParameterValues{});
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A column of this enum needs the metatype declaration at the top; the type and name must
        // also match the QFETCH in refusesBadFiles.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("key");

        const QString none;
        QTest::addRow("empty") << QByteArray() << Kind::NotJson << none;
        QTest::addRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n") << Kind::NotJson << none;
        // This is valid JSON, but a top level that is not an object counts as NotJson too.
        QTest::addRow("array") << QByteArray("[1, 2]") << Kind::NotJson << none;
        QTest::addRow("cut short") << QByteArray(kExample).left(120) << Kind::NotJson << none;
        // One byte over the limit, and all blanks: the size has to be reported ahead of the
        // missing JSON.
        QTest::addRow("too large")
            << QByteArray(kMaxParameterFileBytes + 1, ' ') << Kind::TooLarge << none;
        QTest::addRow("no format") << QByteArray(kExample).replace("\"format\"", "\"kind\"")
                                   << Kind::NotParameterFile << none;
        QTest::addRow("other format")
            << QByteArray(kExample).replace("pelx-parameters", "pelx-trace")
            << Kind::NotParameterFile << none;
        QTest::addRow("version 2")
            << QByteArray(kExample).replace("\"version\": 1", "\"version\": 2")
            << Kind::OtherVersion << none;
        QTest::addRow("version as text")
            << QByteArray(kExample).replace("\"version\": 1", "\"version\": \"1\"")
            << Kind::VersionNotNumber << none;
        // A fractional version is a number, so it is OtherVersion; cutting it down to 1 would
        // wrongly accept the file.
        QTest::addRow("version 1.5")
            << QByteArray(kExample).replace("\"version\": 1", "\"version\": 1.5")
            << Kind::OtherVersion << none;
        QTest::addRow("no version") << QByteArray(kExample).replace("\"version\": 1,", "")
                                    << Kind::NoVersion << none;
        // Qt's reader keeps the last of two equal keys; which one was meant is unknown.
        QTest::addRow("speed twice") << withParameter("speed", "300, \"speed\": 200")
                                     << Kind::DuplicateKey << QStringLiteral("speed");
        // Repeats are refused outside the parameters as well, even when both values are equal.
        QTest::addRow("format twice")
            << QByteArray(kExample).replace("\"version\": 1,",
                                            "\"version\": 1, \"format\": \"pelx-parameters\",")
            << Kind::DuplicateKey << QStringLiteral("format");
        QTest::addRow("no parameters")
            << QByteArray(R"({"format": "pelx-parameters", "version": 1})") << Kind::MissingKey
            << QStringLiteral("parameters");
        QTest::addRow("missing speed")
            << withParameter("speed", nullptr) << Kind::MissingKey << QStringLiteral("speed");
        // The id in "source" does not stand in for the missing parameter.
        QTest::addRow("missing id")
            << withParameter("id", nullptr) << Kind::MissingKey << QStringLiteral("id");
        // The correct "ramp" stays in place, so the misspelt key is the sole fault and cannot be
        // reported as a missing one.
        QTest::addRow("unknown key") << withParameter("ramp", "30", "\"rampe\": 30")
                                     << Kind::UnknownKey << QStringLiteral("rampe");
        QTest::addRow("direction up") << withParameter("direction", "\"up\"") << Kind::WrongType
                                      << QStringLiteral("direction");
        QTest::addRow("direction 1")
            << withParameter("direction", "1") << Kind::WrongType << QStringLiteral("direction");
        QTest::addRow("speed as text")
            << withParameter("speed", "\"300\"") << Kind::WrongType << QStringLiteral("speed");
        QTest::addRow("ramp null")
            << withParameter("ramp", "null") << Kind::WrongType << QStringLiteral("ramp");
        // The ranges are the senders' own.
        QTest::addRow("subdivision 32768") << withParameter("subdivision", "32768")
                                           << Kind::OutOfRange << QStringLiteral("subdivision");
        // The limit lies between this value and 2.55, which roundTripsEveryValue reads back.
        QTest::addRow("step angle 2.56") << withParameter("step_angle", "2.56") << Kind::OutOfRange
                                         << QStringLiteral("step_angle");
        QTest::addRow("distance 16777216") << withParameter("distance", "16777216")
                                           << Kind::OutOfRange << QStringLiteral("distance");
        // The board takes whole numbers: a fraction in a file is refused, not rounded.
        QTest::addRow("speed 300.5")
            << withParameter("speed", "300.5") << Kind::NotWholeNumber << QStringLiteral("speed");
        // So close to zero that a check with a tolerance would let it through.
        QTest::addRow("distance 1e-9") << withParameter("distance", "1e-9")
                                       << Kind::NotWholeNumber << QStringLiteral("distance");
        QTest::addRow("start frequency -1")
            << withParameter("start_frequency", "-1") << Kind::OutOfRange
            << QStringLiteral("start_frequency");
        QTest::addRow("ramp 40000")
            << withParameter("ramp", "40000") << Kind::OutOfRange << QStringLiteral("ramp");
        QTest::addRow("homing 256")
            << withParameter("homing", "256") << Kind::OutOfRange << QStringLiteral("homing");
        // This value is both negative and fractional, and the fraction is what gets reported; the
        // next row's -1 is whole and so reports the range.
        QTest::addRow("trigger mode -0.6") << withParameter("trigger_mode", "-0.6")
                                           << Kind::NotWholeNumber << QStringLiteral("trigger_mode");
        QTest::addRow("trigger mode -1") << withParameter("trigger_mode", "-1")
                                         << Kind::OutOfRange << QStringLiteral("trigger_mode");
        // In byte 2 they are SetId's and ReadId's codes: every board would obey the next frame.
        QTest::addRow("id 189") << withParameter("id", "189") << Kind::IdentityId
                                << QStringLiteral("id");
        QTest::addRow("id 190") << withParameter("id", "190") << Kind::IdentityId
                                << QStringLiteral("id");
        QTest::addRow("id 256") << withParameter("id", "256") << Kind::OutOfRange
                                << QStringLiteral("id");
        // The number is beyond what a double can hold, so the JSON reader itself fails, and the
        // error names no key.
        QTest::addRow("id 1e400") << withParameter("id", "1e400") << Kind::NotJson << none;
    }

    // Runs once for each row above. Besides kind and key, it checks that the description is one
    // non-empty line, and that it names the key where there is one.
    void refusesBadFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(QString, key);

        const auto parsed = ParseParameterFile(bytes);
        QVERIFY(std::holds_alternative<ParameterFileError>(parsed));
        const ParameterFileError &e = std::get<ParameterFileError>(parsed);
        QCOMPARE(e.kind, kind);
        QCOMPARE(e.key, key);
        const QString line = Describe(e);
        QVERIFY(!line.isEmpty() && !line.contains(u'\n'));
        if (!key.isEmpty())
            QVERIFY2(line.contains(key), qPrintable(line));
    }

    void namesTheVersionItFound()
    {
        const auto parsed =
            ParseParameterFile(QByteArray(kExample).replace("\"version\": 1", "\"version\": 3"));
        QVERIFY(std::holds_alternative<ParameterFileError>(parsed));
        // The error carries the number found, so that the message can tell the user which version
        // the file has.
        QCOMPARE(std::get<ParameterFileError>(parsed).version, 3);
        QVERIFY(Describe(std::get<ParameterFileError>(parsed)).contains(u'3'));
    }

    // The IDs around the two identity codes, and the range's ends, are boards' IDs.
    void everyOtherIdIsTaken()
    {
        for (const char *id : {"0", "188", "191", "255"}) {
            const auto parsed = ParseParameterFile(withParameter("id", id));
            QVERIFY2(std::holds_alternative<ParameterFile>(parsed), id);
            QCOMPARE(std::get<ParameterFile>(parsed).values.deviceId, QByteArray(id).toDouble());
        }
    }

    // What a Windows editor writes: a byte-order mark and CRLF line ends.
    void readsABomAndCrlf()
    {
        // The mark must be the very first bytes. The replace works on a temporary copy of the
        // example.
        const QByteArray text = "\xEF\xBB\xBF" + QByteArray(kExample).replace("\n", "\r\n");
        QVERIFY(std::holds_alternative<ParameterFile>(ParseParameterFile(text)));
    }

    void firstOutOfRangeGoesInFileOrder()
    {
        // Three values are wrong at once, set in reverse of the file's order. Mending the one
        // reported must uncover the next: distance, then homing, then the ID.
        ParameterValues v;
        v.deviceId = 300; // last key
        v.homing = 999;   // checked by a later button than the distance
        v.distance = -1;
        QCOMPARE(FirstOutOfRange(v), std::optional<ParameterKey>(ParameterKey::Distance));
        v.distance = 0;
        QCOMPARE(FirstOutOfRange(v), std::optional<ParameterKey>(ParameterKey::Homing));
        v.homing = 255;
        QCOMPARE(FirstOutOfRange(v), std::optional<ParameterKey>(ParameterKey::DeviceId));
        v.deviceId = 255.5; // a half goes to the even neighbour, 256
        QCOMPARE(FirstOutOfRange(v), std::optional<ParameterKey>(ParameterKey::DeviceId));
        // 254.5 goes to the even neighbour 254, which is in range. FirstOutOfRange thus judges the
        // rounded value and does not report a fraction; refusing fractions is a separate check,
        // seen in the parser's NotWholeNumber.
        v.deviceId = 254.5;
        QCOMPARE(FirstOutOfRange(v), std::nullopt);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include has
// to follow because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ParameterFile)
#include "tst_parameterfile.moc"
