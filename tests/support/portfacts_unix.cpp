// SPDX-License-Identifier: MIT
// Port names under /dev: port N is ttyS(N-1), adapters (ttyUSB, ttyACM) are reached by name.
#include "portfacts.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

using pelx::PortListing;

namespace portfacts {

// Builds port records with a path under /dev and states how names, paths and numbers relate there.
// Port fills in the path that Names and ShownAs later compare or print, and the test rows and
// NamedPorts get their ports from it.
PortListing Port(const QString &name, const QString &location)
{
    return {name, location.isEmpty() ? QStringLiteral("/dev/") + name : location, {}, {}};
}

bool Names(const QString &device, const PortListing &port)
{
    // A bare name gets "/dev/" put in front, so "ttyUSB0" names /dev/ttyUSB0; one that starts with
    // a slash must equal the path as it is.
    return device == port.systemLocation ||
           (!device.startsWith(u'/') && QStringLiteral("/dev/") + device == port.systemLocation);
}

QString ShownAs(const PortListing &port)
{
    return port.systemLocation;
}

QString DefaultName(int n)
{
    // Numbers start at 1 and devices at 0: port 1 is ttyS0.
    return QStringLiteral("ttyS%1").arg(n - 1);
}

QString NumberMeaning()
{
    return QStringLiteral("端口号 N 对应 /dev/ttyS(N-1)；USB 转 RS-485 适配器 "
                          "(/dev/ttyUSB0、/dev/ttyACM0) 请直接输入设备名");
}

void AddWhatToTypeRows()
{
    const auto usb = Port(QStringLiteral("ttyUSB0"));
    QTest::addRow("USB adapter by name") << usb << QStringList{} << QStringLiteral("ttyUSB0");
    QTest::addRow("USB adapter mapped by path")
        << usb << QStringList{QStringLiteral("PELX_COM7=/dev/ttyUSB0")} << QStringLiteral("7");
    QTest::addRow("USB adapter mapped by bare name")
        << usb << QStringList{QStringLiteral("PELX_COM7=ttyUSB0")} << QStringLiteral("7");
    // Both variables lead to the same device; 8 is expected although 12 is listed first.
    QTest::addRow("smallest of two mappings")
        << usb
        << QStringList{QStringLiteral("PELX_COM12=/dev/ttyUSB0"),
                       QStringLiteral("PELX_COM8=/dev/ttyUSB0")}
        << QStringLiteral("8");
    QTest::addRow("PELX_COM07 is never read")
        << usb << QStringList{QStringLiteral("PELX_COM07=/dev/ttyUSB0")}
        << QStringLiteral("ttyUSB0");
    QTest::addRow("PELX_COM40000 cannot be typed")
        << usb << QStringList{QStringLiteral("PELX_COM40000=/dev/ttyUSB0")}
        << QStringLiteral("ttyUSB0");
    // The bare name would be looked for as /dev/ttyX0, which is another path, so the full one must
    // be typed.
    QTest::addRow("outside /dev by full path")
        << Port(QStringLiteral("ttyX0"), QStringLiteral("/dev/serial/x/ttyX0")) << QStringList{}
        << QStringLiteral("/dev/serial/x/ttyX0");
}

QList<std::pair<PortListing, QString>> NamedPorts()
{
    // ttyUSB2 stands before ttyUSB10: the order is by number, where plain text order would put
    // "10" first.
    auto adapter = Port(QStringLiteral("ttyUSB2"));
    adapter.description = QStringLiteral("CP2102 USB to UART");
    adapter.manufacturer = QStringLiteral("Silicon Labs");
    auto acm = Port(QStringLiteral("ttyUSB10"));
    acm.manufacturer = QStringLiteral("FTDI");
    return {
        {adapter, QStringLiteral("  ttyUSB2 → /dev/ttyUSB2（CP2102 USB to UART，Silicon Labs）")},
        {acm, QStringLiteral("  ttyUSB10 → /dev/ttyUSB10（FTDI）")}};
}

} // namespace portfacts
