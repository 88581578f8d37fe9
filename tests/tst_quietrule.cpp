// SPDX-License-Identifier: MIT
// The quiet time that ends a reply: the rule as a table, from what is known of the device, the
// line's speed and the operator's override to the time, the rule's name and the reason shown.
// Platform-neutral; what each system tells about a device is tested in tst_quiettime.cpp.

#include "quiettable.h"
#include "quiettime.h"

#include <QTest>

using namespace pelx;
using namespace pelx::quiettable;

Q_DECLARE_METATYPE(pelx::QuietRule)

class tst_QuietRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
};

void tst_QuietRule::rule_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<int>("latency");
    QTest::addColumn<QString>("override");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QuietRule>("rule");
    QTest::addColumn<QString>("says"); // a part of the reason

    const auto uart = DeviceKind::Uart;
    const auto bridge = DeviceKind::UsbBridge;
    // Five character times at 9600 baud are 5.2 ms: the 10 ms floor holds.
    QTest::addRow("UART") << uart << kNoLatency << kUnset << 9600 << 10 << QuietRule::Uart
                          << "五个字符时间";
    // At 1200 baud a character takes 8.33 ms: five of them, rounded up.
    QTest::addRow("UART at 1200 baud") << uart << kNoLatency << kUnset << 1200 << 42
                                       << QuietRule::Uart << "本机串口";
    // Latency + 5 ms + two characters (2.08 ms), rounded up, at least 10.
    QTest::addRow("bridge, 1 ms low latency")
        << bridge << 1 << kUnset << 9600 << 10 << QuietRule::BridgeLatency << "延迟计时器 1 ms";
    QTest::addRow("bridge, 4 ms") << bridge << 4 << kUnset << 9600 << 12
                                  << QuietRule::BridgeLatency << "延迟计时器 4 ms";
    QTest::addRow("bridge, 16 ms default")
        << bridge << 16 << kUnset << 9600 << 24 << QuietRule::BridgeLatency << "延迟计时器 16 ms";
    QTest::addRow("bridge, 255 ms") << bridge << 255 << kUnset << 9600 << 263
                                    << QuietRule::BridgeLatency << "255 ms";
    QTest::addRow("bridge, 0 ms") << bridge << 0 << kUnset << 9600 << 10
                                  << QuietRule::BridgeLatency << "至少 10 ms";
    QTest::addRow("bridge, latency unknown") << bridge << kNoLatency << kUnset << 9600 << 30
                                             << QuietRule::FallbackUnlearnt << "读不到";
    QTest::addRow("pseudo-terminal") << DeviceKind::PseudoTerminal << kNoLatency << kUnset << 9600
                                     << 30 << QuietRule::FallbackUnlearnt << "伪终端";
    QTest::addRow("unknown") << DeviceKind::Unknown << kNoLatency << kUnset << 9600 << 30
                             << QuietRule::FallbackUnlearnt << "未知";

    // The override wins over every rule, within 1..1000 ms.
    QTest::addRow("override on a bridge") << bridge << 16 << "15" << 9600 << 15
                                          << QuietRule::Override << "PELX_QUIET_MS=15";
    QTest::addRow("override with blanks") << DeviceKind::Unknown << kNoLatency << " 40 " << 9600
                                          << 40 << QuietRule::Override << "PELX_QUIET_MS=40";
    QTest::addRow("override 1") << uart << kNoLatency << "1" << 9600 << 1 << QuietRule::Override
                                << "=1";
    QTest::addRow("override 1000") << uart << kNoLatency << "1000" << 9600 << 1000
                                   << QuietRule::Override << "=1000";
    // Anything else falls back to the device's rule, and the reason says it was ignored.
    QTest::addRow("override 0") << bridge << 16 << "0" << 9600 << 24 << QuietRule::BridgeLatency
                                << "PELX_QUIET_MS=“0”无效";
    QTest::addRow("override 1001") << uart << kNoLatency << "1001" << 9600 << 10
                                   << QuietRule::Uart << "“1001”无效";
    QTest::addRow("override -5") << uart << kNoLatency << "-5" << 9600 << 10 << QuietRule::Uart
                                 << "“-5”无效";
    QTest::addRow("override 12.5") << DeviceKind::PseudoTerminal << kNoLatency << "12.5" << 9600
                                   << 30 << QuietRule::FallbackUnlearnt << "“12.5”无效";
    QTest::addRow("override text") << DeviceKind::Unknown << kNoLatency << "fast" << 9600 << 30
                                   << QuietRule::FallbackUnlearnt << "“fast”无效";
    QTest::addRow("override blank") << bridge << kNoLatency << "  " << 9600 << 30
                                    << QuietRule::FallbackUnlearnt << "无效";
}

void tst_QuietRule::rule()
{
    QFETCH(DeviceKind, kind);
    QFETCH(int, latency);
    QFETCH(QString, override);
    QFETCH(int, baud);
    QFETCH(int, ms);
    QFETCH(QuietRule, rule);
    QFETCH(QString, says);
    DeviceFacts facts;
    facts.kind = kind;
    if (latency != kNoLatency)
        facts.latencyTimerMs = latency;
    if (override != kUnset)
        facts.overrideText = override;
    const QuietTime quiet = ChooseQuietTime(facts, CharacterTime(baud, 10));
    QCOMPARE(quiet.ms, ms);
    QCOMPARE(quiet.rule, rule);
    QVERIFY2(quiet.reason.contains(says), qPrintable(quiet.reason));
    QVERIFY2(QuietTimeHelp(quiet).contains(QStringLiteral("线路安静 %1 ms").arg(ms)),
             qPrintable(QuietTimeHelp(quiet)));
}

QTEST_GUILESS_MAIN(tst_QuietRule)
#include "tst_quietrule.moc"
