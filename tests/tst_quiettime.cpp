// SPDX-License-Identifier: MIT
// The quiet time that ends a reply, as the system's device information decides it: what that
// information says about a port (read from a fixture tree laid out as sysfs is), the low-latency
// request on a pseudo-terminal, and the time MSComm takes at open. The rule itself is tested in
// tst_quietrule.cpp.

#include "deviceprobe.h"
#include "mscomm.h"
#include "ptypair.h"
#include "quiettable.h"
#include "quiettime.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using namespace pelx;
using namespace pelx::quiettable;
using namespace std::chrono_literals;

class tst_QuietTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void probe_data();
    void probe();
    void lowLatencyRequestOnAPtyIsHarmless();
    void openPortTakesTheDevicesTime_data();
    void openPortTakesTheDevicesTime();
};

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
    QVERIFY(!RequestLowLatency(port.handle())); // not open: nothing to ask
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY(!RequestLowLatency(port.handle()));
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
