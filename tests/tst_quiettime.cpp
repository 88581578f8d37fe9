// SPDX-License-Identifier: MIT
// The quiet time that ends a reply: the rule as a table, what the system's device information
// says about a port (read from a fixture tree laid out as sysfs is), the low-latency request on a
// pseudo-terminal, and the time MSComm takes at open.

#include "deviceprobe.h"
#include "mscomm.h"
#include "ptypair.h"
#include "quiettime.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using namespace pelx;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(pelx::DeviceKind)
Q_DECLARE_METATYPE(pelx::QuietRule)

namespace {

constexpr auto kNoLatency = -1; // table value: no latency timer was read
const QString kUnset = QStringLiteral("<unset>");

} // namespace

class tst_QuietTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void probe_data();
    void probe();
    void lowLatencyRequestOnAPtyIsHarmless();
    void openPortTakesTheDevicesTime_data();
    void openPortTakesTheDevicesTime();
};

void tst_QuietTime::rule_data()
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

void tst_QuietTime::rule()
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

void tst_QuietTime::probe_data()
{
    QTest::addColumn<QString>("device");    // the tty's name, opened as /dev/<name>
    QTest::addColumn<QString>("subsystem"); // the carrier's bus; empty: no sysfs entry
    QTest::addColumn<QString>("driver");    // empty: no driver link
    QTest::addColumn<QByteArray>("latencyFile"); // "<dir>": a folder in its place; empty: none
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<int>("latency");

    const auto uart = DeviceKind::Uart;
    const auto bridge = DeviceKind::UsbBridge;
    QTest::addRow("ttyS0, 8250 driver") << "ttyS0" << "platform" << "serial8250" << QByteArray()
                                        << uart << kNoLatency;
    QTest::addRow("ttyS1, PNP driver") << "ttyS1" << "pnp" << "serial" << QByteArray() << uart
                                       << kNoLatency;
    QTest::addRow("ttyS5, no driver") << "ttyS5" << "platform" << "" << QByteArray()
                                      << DeviceKind::Unknown << kNoLatency;
    QTest::addRow("FTDI at 16 ms") << "ttyUSB0" << "usb-serial" << "ftdi_sio" << QByteArray("16\n")
                                   << bridge << 16;
    QTest::addRow("FTDI at 1 ms") << "ttyUSB1" << "usb-serial" << "ftdi_sio" << QByteArray("1\n")
                                  << bridge << 1;
    QTest::addRow("CH340, no latency") << "ttyUSB2" << "usb-serial" << "ch341-uart" << QByteArray()
                                       << bridge << kNoLatency;
    QTest::addRow("latency garbage") << "ttyUSB3" << "usb-serial" << "ftdi_sio"
                                     << QByteArray("sixteen") << bridge << kNoLatency;
    QTest::addRow("latency 300") << "ttyUSB4" << "usb-serial" << "ftdi_sio" << QByteArray("300")
                                 << bridge << kNoLatency;
    QTest::addRow("latency empty") << "ttyUSB5" << "usb-serial" << "ftdi_sio" << QByteArray("\n")
                                   << bridge << kNoLatency;
    QTest::addRow("latency unreadable") << "ttyUSB6" << "usb-serial" << "ftdi_sio"
                                        << QByteArray("<dir>") << bridge << kNoLatency;
    QTest::addRow("CDC ACM") << "ttyACM0" << "usb" << "cdc_acm" << QByteArray() << bridge
                             << kNoLatency;
    QTest::addRow("no sysfs entry") << "ttyUSB9" << "" << "" << QByteArray() << DeviceKind::Unknown
                                    << kNoLatency;
    QTest::addRow("ttyAMA0, not known as a UART")
        << "ttyAMA0" << "amba" << "uart-pl011" << QByteArray() << DeviceKind::Unknown << kNoLatency;
}

void tst_QuietTime::probe()
{
    QFETCH(QString, device);
    QFETCH(QString, subsystem);
    QFETCH(QString, driver);
    QFETCH(QByteArray, latencyFile);
    QFETCH(DeviceKind, kind);
    QFETCH(int, latency);

    // The layout of sysfs: class/tty/<name>/device is the carrier, with links to its bus and
    // its driver.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString r = root.path();
    if (!subsystem.isEmpty()) {
        const QString carrier = r + QStringLiteral("/class/tty/") + device + QStringLiteral("/device");
        const QString bus = r + QStringLiteral("/bus/") + subsystem;
        QVERIFY(QDir().mkpath(carrier));
        QVERIFY(QDir().mkpath(bus + QStringLiteral("/drivers/") + driver));
        QVERIFY(QFile::link(bus, carrier + QStringLiteral("/subsystem")));
        if (!driver.isEmpty())
            QVERIFY(QFile::link(bus + QStringLiteral("/drivers/") + driver,
                                carrier + QStringLiteral("/driver")));
        const QString latencyPath = carrier + QStringLiteral("/latency_timer");
        if (latencyFile == "<dir>") {
            QVERIFY(QDir().mkpath(latencyPath));
        } else if (!latencyFile.isEmpty()) {
            QFile f(latencyPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(latencyFile);
        }
    }

    const DeviceFacts facts = ProbeDevice(QStringLiteral("/dev/") + device, r);
    QCOMPARE(facts.kind, kind);
    QCOMPARE(facts.latencyTimerMs.value_or(kNoLatency), latency);
    if (kind != DeviceKind::Unknown)
        QCOMPARE(facts.driver, driver);
    QVERIFY(!facts.overrideText);
}

// Pseudo-terminals are known by their device, whatever the device information says, and also
// through a link; the serial ioctls are not theirs, so the request fails and the port works on.
void tst_QuietTime::lowLatencyRequestOnAPtyIsHarmless()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("board"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    QCOMPARE(ProbeDevice(pty.slavePath()).kind, DeviceKind::PseudoTerminal);
    QCOMPARE(ProbeDevice(link).kind, DeviceKind::PseudoTerminal);

    QSerialPort port(pty.slavePath());
    QVERIFY(!RequestLowLatency(port)); // not open: nothing to ask
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY(!RequestLowLatency(port));
    QCOMPARE(port.error(), QSerialPort::NoError);
    QVERIFY(port.isOpen());
    QCOMPARE(port.write("\xFF\xAA", 2), 2);
    QVERIFY(port.flush());
    QCOMPARE(pty.read(2), QByteArray("\xFF\xAA"));
    pty.write(QByteArray("\xFF\xEF"));
    QByteArray got;
    QTRY_COMPARE(got += port.readAll(), QByteArray("\xFF\xEF"));
}

void tst_QuietTime::openPortTakesTheDevicesTime_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<int>("ms");
    QTest::addRow("pseudo-terminal") << kUnset << 30;
    QTest::addRow("PELX_QUIET_MS=15") << "15" << 15;
    QTest::addRow("PELX_QUIET_MS garbage") << "0x10" << 30;
    QTest::addRow("PELX_QUIET_MS empty counts as unset") << "" << 30;
}

void tst_QuietTime::openPortTakesTheDevicesTime()
{
    QFETCH(QString, override);
    QFETCH(int, ms);
    if (override == kUnset)
        qunsetenv("PELX_QUIET_MS");
    else
        qputenv("PELX_QUIET_MS", override.toUtf8());
    PtyPair pty;
    MSComm comm;
    comm.setPortName(pty.slavePath());
    // Told before connecting, learned without opening the port.
    QCOMPARE(comm.quietTime().ms, ms);
    QVERIFY(comm.setPortOpen(true));
    QCOMPARE(comm.quietTime().ms, ms);
    const bool ignored = override != kUnset && !override.isEmpty() && ms == 30;
    QCOMPARE(comm.quietTime().reason.contains(QStringLiteral("无效")), ignored);

    // The time chosen at open stays while the port is open.
    qputenv("PELX_QUIET_MS", "500");
    QCOMPARE(comm.quietTime().ms, ms);
    qunsetenv("PELX_QUIET_MS");
}

QTEST_GUILESS_MAIN(tst_QuietTime)
#include "tst_quiettime.moc"
