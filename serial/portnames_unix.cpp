// SPDX-License-Identifier: MIT
// Port names on Linux (and any system with its serial devices under /dev): a port number N is
// /dev/ttyS(N-1), a bare name is taken under /dev, and Qt Serial Port lists the ports.
#include "portnames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace pelx {

namespace {

bool StartsWithPath(const QString &device)
{
    return device.startsWith(u'/') || device.startsWith(QStringLiteral("./")) ||
           device.startsWith(QStringLiteral("../"));
}

} // namespace

QList<PortListing> AvailablePorts()
{
    QList<PortListing> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.systemLocation(), info.description(),
                      info.manufacturer(), info.serialNumber()});
    return ports;
}

QString DefaultDeviceForPort(int n)
{
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

std::optional<int> DefaultPortNumber(const QString &portName)
{
    static const QRegularExpression pattern(QStringLiteral("^ttyS([0-9]+)$"));
    const auto match = pattern.match(portName);
    bool ok = false;
    const int index = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
    if (!ok || index < 0)
        return std::nullopt;
    return index + 1; // ttyS0 is port 1
}

Qt::CaseSensitivity PortNameCase()
{
    return Qt::CaseSensitive;
}

QString SystemLocationOf(const QString &device)
{
    return StartsWithPath(device) ? device : QStringLiteral("/dev/") + device;
}

QString DeviceNamed(const QString &name)
{
    return SystemLocationOf(name);
}

bool NamesSystemDevice(const QString &text)
{
    return QFileInfo::exists(DeviceNamed(text));
}

QString DeviceShown(const PortListing &port)
{
    return port.systemLocation.isEmpty() ? port.portName : port.systemLocation;
}

bool DeviceFileExists(const QString &device)
{
    return QFileInfo::exists(SystemLocationOf(device));
}

QString PortNumberMeaning()
{
    return QCoreApplication::translate("PortHelp",
                                       "端口号 N 对应 /dev/ttyS(N-1)；USB 转 RS-485 适配器 "
                                       "(/dev/ttyUSB0、/dev/ttyACM0) 请直接输入设备名");
}

QString ExamplePortName()
{
    return QStringLiteral("/dev/ttyUSB0");
}

} // namespace pelx
