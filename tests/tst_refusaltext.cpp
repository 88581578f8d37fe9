// SPDX-License-Identifier: MIT
// The command line's refusal texts take each parameter's name and range from the parameter
// table, and read exactly as they read when the figures were written into the texts.
#include "refusaltext.h"

#include <QTest>

using namespace pelx;

// Checks one text per field with a data-driven test: the data function pairs a Field with the
// complete sentence expected for it, and the test function, run once per row, compares that
// sentence with what DescribeOutOfRange returns. The metatype declaration lets a Field travel
// through the QVariant-based test table.
Q_DECLARE_METATYPE(pelx::Field)

class tst_RefusalText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outOfRange_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        // The values go in column order, field then text; fromLatin1 reads one character per byte,
        // so expected texts must stay within Latin-1.
        const auto row = [](const char *tag, Field f, const char *text) {
            QTest::newRow(tag) << f << QString::fromLatin1(text);
        };
        row("id", Field::DeviceId, "id out of range (0 to 255): nothing sent");
        row("channel", Field::Channel, "channel out of range (0 to 255): nothing sent");
        // The angle travels as one byte of hundredths, so 255 gives the upper end 2.55.
        row("step angle", Field::StepAngle,
            "step_angle out of range (0 to 2.55, in steps of 0.01): nothing sent");
        row("subdivision", Field::Subdivision,
            "subdivision out of range (0 to 32767): nothing sent");
        row("start frequency", Field::StartFrequency,
            "start_frequency out of range (0 to 32767): nothing sent");
        row("direction", Field::Direction,
            "direction out of range (forward or reverse): nothing sent");
        row("ramp", Field::Ramp, "ramp out of range (0 to 32767): nothing sent");
        // The fraction stays until the low byte is rounded, half to even: 511.4 leaves 255.4 over
        // 256 and fits as 255, but 511.5 leaves 255.5, which rounds to 256 and no longer fits a
        // byte.
        row("speed", Field::Speed,
            "speed out of range (0 to 32767, leaving less than 255.5 over a multiple of 256): "
            "nothing sent");
        row("distance", Field::Distance,
            "distance out of range (0 to 16777215, leaving less than 255.5 over a multiple of "
            "256): nothing sent");
        row("homing", Field::Homing, "homing out of range (0 to 255): nothing sent");
        row("run mode", Field::RunMode, "run_mode out of range (0 to 255): nothing sent");
        row("stop mode", Field::StopMode, "stop_mode out of range (0 to 255): nothing sent");
        row("trigger mode", Field::TriggerMode,
            "trigger_mode out of range (0 to 255): nothing sent");
        // This field and the next share one displayed name, so only the row tag tells which
        // failed.
        row("I/O argument", Field::IoArgument,
            "I/O function out of range (0 to 255): nothing sent");
        row("I/O function", Field::IoFunction,
            "I/O function out of range (0 to 255): nothing sent");
    }

    void outOfRange()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QCOMPARE(DescribeOutOfRange(field), text);
    }
};

QTEST_GUILESS_MAIN(tst_RefusalText)
#include "tst_refusaltext.moc"
