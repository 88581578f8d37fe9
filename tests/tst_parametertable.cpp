// SPDX-License-Identifier: MIT
// The parameter table: typed frames equal, byte for byte, the frames the buttons sent before the
// values travelled typed (fixtures/parameter-frames.txt); each row's range is what its sender
// accepts; and every parameter survives the way from the window's field through a parameter
// file, the frames and the board's parameter block back to the window's field.
#include "commandcodes.h"
#include "commandhandlers.h"
#include "decodereply.h"
#include "fieldconversions.h"
#include "monitorfrm.h"
#include "parameterfile.h"
#include "parameterfiles.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>

using namespace pelx;

Q_DECLARE_METATYPE(pelx::ParameterKey)
Q_DECLARE_METATYPE(pelx::ParameterValues)

namespace {

constexpr ParameterCommand kCommands[] = {
    ParameterCommand::MotorSetup,  ParameterCommand::SetStartFrequency,
    ParameterCommand::SetSpeed,    ParameterCommand::SetDistance,
    ParameterCommand::SetHoming,   ParameterCommand::SetRunMode,
    ParameterCommand::SetStopMode, ParameterCommand::SetTriggerMode,
    ParameterCommand::SetId,
};

// The frame or the refused field, comparable and printable.
struct Outcome
{
    std::optional<Frame> frame;
    std::optional<Field> refused;
    bool operator==(const Outcome &) const = default;
};

char *toString(const Outcome &o)
{
    if (o.refused)
        return qstrdup(QByteArray("refused as Field ") +
                       QByteArray::number(static_cast<int>(*o.refused)));
    QByteArray hex;
    for (const std::uint8_t b : *o.frame)
        hex += QByteArray::number(b, 16).rightJustified(2, '0') + ' ';
    return qstrdup(hex.trimmed());
}

Outcome outcome(const std::variant<Frame, Field> &r)
{
    if (const Field *f = std::get_if<Field>(&r))
        return {std::nullopt, *f};
    return {std::get<Frame>(r), std::nullopt};
}

// The way the values went before they travelled typed: each value written as the decimal text
// a field shows, then read by the button's click handler on a line that sends nothing, with
// device ID 1 in Text9 (SetId sends the ID value's own text as the new ID).
Outcome throughTheButtons(ParameterCommand command, const ParameterValues &v)
{
    const auto text = [](double x) { return DecimalText(x); };
    std::optional<Frame> written;
    QString idText = QStringLiteral("1");
    Module1 dry({
        .output = [&](const Frame &f) -> std::optional<Refusal> {
            written = f;
            return std::nullopt;
        },
        .deviceIdText = [&] { return idText; },
        .runPendingEvents = [] {},
    });
    const QString forward = QStringLiteral("正向");
    const QString reverse = QStringLiteral("反向");
    SendResult r;
    switch (command) {
    case ParameterCommand::MotorSetup:
        r = Command16Click(dry, text(v.subdivision), text(v.stepAngle));
        break;
    case ParameterCommand::SetStartFrequency:
        r = Command26Click(dry, v.forward ? forward : reverse, reverse, text(v.startFrequency));
        break;
    case ParameterCommand::SetSpeed:
        r = Command15Click(dry, text(v.speed), text(v.ramp));
        break;
    case ParameterCommand::SetDistance:
        r = Command8Click(dry, text(v.distance));
        break;
    case ParameterCommand::SetHoming:
        r = ModeClick(dry, ModeSetting::Homing, text(v.homing));
        break;
    case ParameterCommand::SetRunMode:
        r = ModeClick(dry, ModeSetting::RunMode, text(v.runMode));
        break;
    case ParameterCommand::SetStopMode:
        r = ModeClick(dry, ModeSetting::StopMode, text(v.stopMode));
        break;
    case ParameterCommand::SetTriggerMode:
        r = ModeClick(dry, ModeSetting::TriggerMode, text(v.triggerMode));
        break;
    case ParameterCommand::SetId:
        idText = text(v.deviceId);
        r = Command24Click(dry);
        break;
    }
    if (!r.sent())
        return {std::nullopt, r.refusal->field()};
    return {written, std::nullopt};
}

// Where each command carries a parameter: its first byte in the frame (the width is the
// block's). Written out from the frame layouts, apart from the senders.
struct Carried
{
    ParameterCommand command;
    int frameByte;
};
const std::map<ParameterKey, Carried> kCarried = {
    {ParameterKey::Subdivision, {ParameterCommand::MotorSetup, 5}},
    {ParameterKey::StepAngle, {ParameterCommand::MotorSetup, 7}},
    {ParameterKey::Distance, {ParameterCommand::SetDistance, 5}},
    {ParameterKey::Direction, {ParameterCommand::SetStartFrequency, 5}},
    {ParameterKey::StartFrequency, {ParameterCommand::SetStartFrequency, 6}},
    {ParameterKey::Ramp, {ParameterCommand::SetSpeed, 5}},
    {ParameterKey::Speed, {ParameterCommand::SetSpeed, 7}},
    {ParameterKey::Homing, {ParameterCommand::SetHoming, 5}},
    {ParameterKey::RunMode, {ParameterCommand::SetRunMode, 5}},
    {ParameterKey::StopMode, {ParameterCommand::SetStopMode, 5}},
    {ParameterKey::TriggerMode, {ParameterCommand::SetTriggerMode, 5}},
    {ParameterKey::DeviceId, {ParameterCommand::SetId, 3}},
};

// The text a window control shows: a field's, or the direction's entry.
QString shownText(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    return qobject_cast<const QLineEdit *>(control)->text();
}

const std::map<ParameterKey, QString> kStartTexts = {
    {ParameterKey::Subdivision, QStringLiteral("8")},
    {ParameterKey::StepAngle, QStringLiteral("1.8")},
    {ParameterKey::Distance, QStringLiteral("1600")},
    {ParameterKey::Direction, QStringLiteral("正向")},
    {ParameterKey::StartFrequency, QStringLiteral("50")},
    {ParameterKey::Ramp, QStringLiteral("20")},
    {ParameterKey::Speed, QStringLiteral("200")},
    {ParameterKey::Homing, QStringLiteral("0")},
    {ParameterKey::RunMode, QStringLiteral("0")},
    {ParameterKey::StopMode, QStringLiteral("1")},
    {ParameterKey::TriggerMode, QStringLiteral("0")},
    {ParameterKey::DeviceId, QStringLiteral("1")},
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

class tst_ParameterTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every line of the reference (the frames the buttons sent before the values travelled
    // typed): each command's typed frame or refusal is the line's, FirstOutOfRange names the
    // line's key, and the buttons, given the values as field text, still agree.
    void typedFramesEqualTheOldFrames_data()
    {
        QTest::addColumn<ParameterValues>("values");
        QTest::addColumn<std::optional<ParameterKey>>("firstBad");
        QTest::addColumn<QList<Outcome>>("expected");

        QFile reference(QStringLiteral(":/parameter-frames.txt"));
        QVERIFY(reference.open(QIODevice::ReadOnly | QIODevice::Text));
        int lines = 0;
        while (!reference.atEnd()) {
            const QString line = QString::fromUtf8(reference.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList words = line.split(u' ');
            QCOMPARE(words.size(), 2 + qsizetype(std::size(kCommands)));
            ParameterValues v;
            if (words[0] != u"start") {
                for (const QString &assignment : words[0].split(u',')) {
                    const QStringList kv = assignment.split(u'=');
                    const auto key = KeyFromName(kv.value(0));
                    bool ok = false;
                    const double x = kv.value(1).toDouble(&ok);
                    QVERIFY2(key && ok, qPrintable(assignment));
                    SetValue(v, *key, x);
                }
            }
            const std::optional<ParameterKey> firstBad =
                words[1] == u"-" ? std::nullopt : KeyFromName(words[1]);
            QVERIFY2(firstBad || words[1] == u"-", qPrintable(line));
            QList<Outcome> expected;
            for (qsizetype i = 2; i < words.size(); ++i) {
                if (words[i].startsWith(u"refused:")) {
                    const auto key = KeyFromName(words[i].sliced(8));
                    QVERIFY2(key, qPrintable(line));
                    expected << Outcome{std::nullopt, FieldOf(*key)};
                } else {
                    const QByteArray bytes = QByteArray::fromHex(words[i].toLatin1());
                    QCOMPARE(bytes.size(), qsizetype(sizeof(Frame)));
                    Frame f{};
                    std::copy(bytes.begin(), bytes.end(), f.begin());
                    expected << Outcome{f, std::nullopt};
                }
            }
            QTest::newRow(qPrintable(words[0])) << v << firstBad << expected;
            ++lines;
        }
        QVERIFY(lines > 100);
    }

    void typedFramesEqualTheOldFrames()
    {
        QFETCH(ParameterValues, values);
        QFETCH(std::optional<ParameterKey>, firstBad);
        QFETCH(QList<Outcome>, expected);

        for (std::size_t i = 0; i < std::size(kCommands); ++i) {
            const Outcome old = expected[qsizetype(i)];
            QCOMPARE(outcome(ParameterFrame(kCommands[i], values)), old);
            QCOMPARE(throughTheButtons(kCommands[i], values), old);
        }
        QCOMPARE(FirstOutOfRange(values), firstBad);
    }

    // A value that needs more than 15 digits reached the handlers shortened: 2.5000000000000004
    // went as "2.5" and was sent as 2. Typed, it goes as the button sends that same text, 3.
    void typedFramesKeepEveryDigit()
    {
        const QString typed = QStringLiteral("2.5000000000000004");
        ParameterValues v;
        v.homing = ParseNumber(typed);
        QCOMPARE_NE(v.homing, 2.5);

        std::optional<Frame> written;
        Module1 line({
            .output = [&](const Frame &f) -> std::optional<Refusal> {
                written = f;
                return std::nullopt;
            },
            .deviceIdText = [] { return QStringLiteral("1"); },
            .runPendingEvents = [] {},
        });
        QVERIFY(ModeClick(line, ModeSetting::Homing, typed).sent());
        QCOMPARE(written->at(5), 3);
        QCOMPARE(outcome(ParameterFrame(ParameterCommand::SetHoming, v)),
                 (Outcome{written, std::nullopt}));
    }

    // Each row's range is exactly what its command takes: both ends are sent, one step of
    // 1 / scale beyond either end is refused with the row's Field; and lowByteFraction is true
    // exactly for the senders that refuse a low byte of 255.5.
    void rangesAreWhatTheSendersTake_data()
    {
        QTest::addColumn<ParameterKey>("key");
        for (const ParameterRow &row : kParameterTable)
            QTest::addRow("%s", qPrintable(KeyName(row.key))) << row.key;
    }

    void rangesAreWhatTheSendersTake()
    {
        QFETCH(ParameterKey, key);
        const ParameterRow &row = Row(key);
        const auto frameWith = [&](double x) {
            ParameterValues v;
            SetValue(v, key, x);
            return ParameterFrame(row.command, v);
        };
        QVERIFY(std::holds_alternative<Frame>(frameWith(row.min)));
        QVERIFY(std::holds_alternative<Frame>(frameWith(row.max)));
        if (!row.member)
            return; // the direction is forward or reverse; nothing else can be asked for
        const double step = 1.0 / row.scale;
        QCOMPARE(outcome(frameWith(row.min - step)).refused, std::optional(row.field));
        QCOMPARE(outcome(frameWith(row.max + step)).refused, std::optional(row.field));
        // A sender that settles the fraction in the low byte alone refuses a remainder of 255.5
        // over a multiple of 256 (the refusal text says so); the others round it up and send.
        if (row.lowByteFraction)
            QCOMPARE(outcome(frameWith(255.5)).refused, std::optional(row.field));
        else if (row.max > 255)
            QVERIFY(std::holds_alternative<Frame>(frameWith(255.5)));
    }

    // The window's field text -> the values its fields show -> parameter file -> values ->
    // frames -> the board's parameter block holding what the frames carried -> DecodeReply ->
    // the window's fields, as the window shows a reply. The other eleven keep their start texts.
    void everyParameterRoundTrips_data()
    {
        QTest::addColumn<ParameterKey>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const auto row = [](ParameterKey key, const char *typed, const char *shown) {
            QTest::addRow("%s %s", qPrintable(KeyName(key)), typed)
                << key << QString::fromUtf8(typed) << QString::fromUtf8(shown);
        };
        row(ParameterKey::Subdivision, "32767", "32767");
        row(ParameterKey::StepAngle, "0.9", "0.9");
        row(ParameterKey::Distance, "16777215", "16777215");
        row(ParameterKey::Direction, "反向", "反向");
        row(ParameterKey::StartFrequency, "1000", "1000");
        row(ParameterKey::Ramp, "300", "300");
        row(ParameterKey::Speed, "20000", "20000");
        row(ParameterKey::Homing, "1", "1");
        row(ParameterKey::RunMode, "4", "4");
        row(ParameterKey::StopMode, "2", "2");
        row(ParameterKey::TriggerMode, "1", "1");
        row(ParameterKey::DeviceId, "255", "255");
        // What the frames cannot carry comes back as the board stores it.
        row(ParameterKey::StepAngle, "1.815", "1.82");
        row(ParameterKey::Speed, "200.5", "200");
        row(ParameterKey::Distance, "1601.5", "1602");
    }

    void everyParameterRoundTrips()
    {
        QFETCH(ParameterKey, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);

        Monitorfrm window;
        ParameterFiles files(window);
        for (const ParameterRow &row : kParameterTable)
            QCOMPARE(shownText(window.fieldWidget(row.field)), kStartTexts.at(row.key));
        QWidget *typedInto = window.fieldWidget(Row(key).field);
        if (auto *combo = qobject_cast<QComboBox *>(typedInto))
            combo->setCurrentText(typed);
        else
            qobject_cast<QLineEdit *>(typedInto)->setText(typed);
        // The window reads its fields as the buttons do: numbers by ParseNumber, the direction
        // as reverse only for Combo5's entry 0.
        ParameterFile file;
        file.values = files.fieldValues();
        // A file holds whole numbers only: a fraction the frames would settle is refused there,
        // and goes on to the frames straight from the fields.
        const auto parsed = ParseParameterFile(SerializeParameterFile(file));
        const double value = Value(file.values, key);
        if (Row(key).scale == 1 && value != std::floor(value)) {
            QVERIFY(std::holds_alternative<ParameterFileError>(parsed));
            QCOMPARE(std::get<ParameterFileError>(parsed).kind,
                     ParameterFileError::Kind::NotWholeNumber);
        } else {
            QVERIFY(std::holds_alternative<ParameterFile>(parsed));
            QCOMPARE(std::get<ParameterFile>(parsed).values, file.values);
        }
        const ParameterValues values = file.values;

        std::map<ParameterCommand, Frame> frames;
        for (const ParameterCommand command : kCommands) {
            const auto frame = ParameterFrame(command, values);
            QVERIFY(std::holds_alternative<Frame>(frame));
            frames[command] = std::get<Frame>(frame);
        }
        std::array<std::uint8_t, code::kParameterBlockSize> block{};
        block[0] = code::kHeader0;
        block[1] = code::kReplyHeader1;
        block[3] = code::kMotorChannel;
        block[4] = code::ReadParameters;
        for (const ParameterRow &row : kParameterTable) {
            const Carried carried = kCarried.at(row.key);
            QCOMPARE(row.frameOffset, carried.frameByte); // where DescribeFrame reads it
            for (int i = 0; i < row.blockWidth; ++i)
                block[static_cast<std::size_t>(row.blockOffset + i)] =
                    frames[carried.command][static_cast<std::size_t>(carried.frameByte + i)];
        }

        // Each field is emptied first, so that a field the reply did not fill shows it.
        for (const ParameterRow &row : kParameterTable) {
            if (auto *combo = qobject_cast<QComboBox *>(window.fieldWidget(row.field)))
                combo->setEditText({});
            else
                qobject_cast<QLineEdit *>(window.fieldWidget(row.field))->clear();
        }
        window.apply(DecodeReply(block));
        for (const ParameterRow &row : kParameterTable) {
            const QString expected = row.key == key ? shown : kStartTexts.at(row.key);
            QCOMPARE(shownText(window.fieldWidget(row.field)), expected);
        }
    }
};

QTEST_MAIN(tst_ParameterTable)
#include "tst_parametertable.moc"
