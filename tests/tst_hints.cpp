// SPDX-License-Identifier: MIT
// The window's side of the parameter table: the range hints take their figures from it and
// read, in Chinese and in English, exactly as they read when the figures were written into the
// texts; and each row names the control that shows it.
#include "console.h"
#include "formbinding.h"
#include "hints.h"
#include "language.h"
#include "monitorfrm.h"
#include "parametertable.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace pelx;

// Asks for each field's refusal text in both languages and looks up the widget behind each table
// row. The texts come from data rows holding a Field and two complete sentences, so the field type
// has to be known to Qt's meta-type system. The translation is installed for the whole process: a
// test that switches it leaves it switched for the tests after it.
Q_DECLARE_METATYPE(pelx::Field)

class tst_Hints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row of outOfRangeTexts ends in English, and everyRowNamesItsControl then runs in it
    // too; Chinese returns only here, after the last test.
    void cleanupTestCase() { language::Install(QString::fromLatin1(language::kSource)); }

    void outOfRangeTexts_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // Converts both literals from UTF-8, so a row can be written with plain strings.
        const auto row = [](const char *tag, Field f, const char *zh, const char *en) {
            QTest::newRow(tag) << f << QString::fromUtf8(zh) << QString::fromUtf8(en);
        };
        row("id", Field::DeviceId, "设备ID号超出范围（应为 0～255 的整数），未发送。",
            "Device ID is out of range (must be an integer 0–255); nothing sent.");
        // The range reads differently from the integer rows: no word for an integer, and the
        // full-width ～ in English as well. The comparison is exact, so such details count.
        row("channel", Field::Channel, "通道号超出范围（应为 0～255），未发送。",
            "Channel is out of range (must be 0～255); nothing sent.");
        // The limit is one byte counted in hundredths: 2.55 is code 255, as 1.8 is code 180.
        row("step angle", Field::StepAngle,
            "步进角超出范围（应为 0～2.55（按 0.01 取整）），未发送。",
            "Step angle is out of range (must be 0–2.55 (rounded to 0.01)); nothing sent.");
        row("subdivision", Field::Subdivision, "细分数超出范围（应为 0～32767 的整数），未发送。",
            "Subdivision is out of range (must be an integer 0–32767); nothing sent.");
        row("start frequency", Field::StartFrequency,
            "启动频率超出范围（应为 0～32767 的整数），未发送。",
            "Start frequency is out of range (must be an integer 0–32767); nothing sent.");
        row("direction", Field::Direction, "运行方向超出范围（应为 反向 或 正向），未发送。",
            "Direction is out of range (must be Rev or Fwd); nothing sent.");
        row("ramp", Field::Ramp, "加减频率超出范围（应为 0～32767 的整数），未发送。",
            "Ramp frequency is out of range (must be an integer 0–32767); nothing sent.");
        row("speed", Field::Speed, "运行速度超出范围（应为 0～32767 的整数），未发送。",
            "Speed is out of range (must be an integer 0–32767); nothing sent.");
        // 16777215 is 2^24 - 1, the most that three bytes hold.
        row("distance", Field::Distance, "运行距离超出范围（应为 0～16777215 的整数），未发送。",
            "Distance is out of range (must be an integer 0–16777215); nothing sent.");
        row("homing", Field::Homing, "上电回零设定值超出范围（应为 0～255 的整数），未发送。",
            "Power-on homing value is out of range (must be an integer 0–255); nothing sent.");
        row("run mode", Field::RunMode, "运行模式设定值超出范围（应为 0～255 的整数），未发送。",
            "Run mode value is out of range (must be an integer 0–255); nothing sent.");
        row("stop mode", Field::StopMode, "停止模式设定值超出范围（应为 0～255 的整数），未发送。",
            "Stop mode value is out of range (must be an integer 0–255); nothing sent.");
        row("trigger mode", Field::TriggerMode,
            "模式5设定值超出范围（应为 0～255 的整数），未发送。",
            "Mode 5 value is out of range (must be an integer 0–255); nothing sent.");
        row("io function", Field::IoFunction, "输入输出功能号超出范围（应为 0～255），未发送。",
            "I/O function number is out of range (must be 0～255); nothing sent.");
    }

    // Chinese is installed again at the start because the row before left English in place. The
    // same call must then give the other text, so a hint kept from an earlier language would fail.
    void outOfRangeTexts()
    {
        QFETCH(Field, field);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QVERIFY(language::Install(QString::fromLatin1(language::kSource)));
        QCOMPARE(hints::OutOfRange(field), chinese);
        QVERIFY(language::Install(QStringLiteral("en")));
        QCOMPARE(hints::OutOfRange(field), english);
    }

    // Every row's control is in the window: a text box, or Combo5 for the direction; the fields
    // that are no parameter have none.
    void everyRowNamesItsControl()
    {
        Console console;
        Monitorfrm &w = console.window();
        const Ui::Monitorfrm ui = BindForm(w);
        for (const ParameterRow &row : kParameterTable) {
            QWidget *control = w.fieldWidget(row.field);
            QVERIFY(control);
            // The control's name is compared by pointer and length, so it needs no terminating
            // null.
            QCOMPARE(
                control->objectName(),
                QLatin1StringView(row.control.data(), static_cast<qsizetype>(row.control.size())));
            // A row with a member must be shown by a line edit; a row without one must be Combo5
            // itself, not just some combo box.
            if (row.member)
                QVERIFY(qobject_cast<QLineEdit *>(control));
            else
                QCOMPARE(control, ui.Combo5);
        }
        QCOMPARE(w.fieldWidget(Field::DeviceId), ui.Text9);
        // A refusal can name these fields although no widget shows them, so callers of
        // fieldWidget() have to expect null.
        QCOMPARE(w.fieldWidget(Field::Channel), nullptr);
        QCOMPARE(w.fieldWidget(Field::IoArgument), nullptr);
    }
};

// Console builds real widgets, which need a QApplication.
QTEST_MAIN(tst_Hints)
#include "tst_hints.moc"
