// SPDX-License-Identifier: MIT
// Port names on Windows: a port number N is COMN, names compare without regard to case, a
// device opens as "\\.\<name>" (COM10 and above open only so), and the registry lists the
// ports with Plug and Play's descriptions beside them.
#include "portnames.h"
#include "pnpports_win.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>


namespace pelx {

namespace {

const QString kDevicePrefix = QStringLiteral("\\\\.\\");

int ComNumber(const QString &name)
{
    return name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) ? name.mid(3).toInt() : 0;
}

QString DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA *info, DWORD property)
{
    std::array<wchar_t, 256> text{};
    if (!SetupDiGetDeviceRegistryPropertyW(set, info, property, nullptr,
                                           reinterpret_cast<BYTE *>(text.data()),
                                           DWORD(text.size() - 1) * sizeof(wchar_t), nullptr))
        return {};
    return QString::fromWCharArray(text.data()).trimmed();
}

struct About
{
    QString description; // "USB-SERIAL CH340"
    QString manufacturer; // "wch.cn"
    QString serialNumber; // "A50285BI"
};

// What Plug and Play says of each present port, by COM name in capitals.
QHash<QString, About> PlugAndPlayPorts()
{
    QHash<QString, About> out;
    ForEachPresentPort([&out](HDEVINFO set, SP_DEVINFO_DATA &info, HKEY, const QString &port) {
        if (!port.isEmpty())
            out.insert(port.toUpper(),
                       {DeviceProperty(set, &info, SPDRP_DEVICEDESC),
                        DeviceProperty(set, &info, SPDRP_MFG), DeviceSerialNumber(info.DevInst)});
        return true;
    });
    return out;
}

// "\\.\COM3", "//./COM3", "COM3:" and "com3" all name COM3.
const QRegularExpression &ComForm()
{
    static const QRegularExpression form(QStringLiteral("^(?:\\\\\\\\\\.\\\\|//\\./)?COM([0-9]+):?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form;
}

} // namespace

QList<PortListing> AvailablePorts()
{
    // Every serial port driver enters its ports here: the value name is the kernel device
    // ("\Device\Serial0", "\Device\VCP0"), the value the COM name.
    QList<PortListing> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return ports;
    const QHash<QString, About> about = PlugAndPlayPorts();
    for (DWORD i = 0;; ++i) {
        std::array<wchar_t, 256> name{};
        std::array<wchar_t, 256> data{};
        DWORD nameLength = DWORD(name.size());
        DWORD dataBytes = DWORD(data.size() * sizeof(wchar_t)) - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE *>(data.data()), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString com = QString::fromWCharArray(data.data()).trimmed();
        if (com.isEmpty())
            continue;
        const About a = about.value(com.toUpper());
        ports.append({com, SystemLocationOf(com), a.description, a.manufacturer, a.serialNumber});
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const PortListing &a, const PortListing &b) {
        const int na = ComNumber(a.portName), nb = ComNumber(b.portName);
        return na != nb ? na < nb : a.portName < b.portName;
    });
    return ports;
}

QString DefaultDeviceForPort(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

std::optional<int> DefaultPortNumber(const QString &portName)
{
    static const QRegularExpression pattern(QStringLiteral("^COM([0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(portName);
    bool ok = false;
    const int n = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    if (!ok || n < 1)
        return std::nullopt;
    return n; // COM1 is port 1
}

Qt::CaseSensitivity PortNameCase()
{
    return Qt::CaseInsensitive;
}

QString DeviceNamed(const QString &name)
{
    // "COM3" reads better than its system location "\\.\COM3", and is what Device Manager shows.
    if (const auto match = ComForm().match(name); match.hasMatch())
        return QStringLiteral("COM") + match.captured(1);
    if (name.startsWith(kDevicePrefix) || name.startsWith(QStringLiteral("//./")))
        return name.mid(kDevicePrefix.size());
    return name;
}

QString SystemLocationOf(const QString &device)
{
    return kDevicePrefix + DeviceNamed(device);
}

bool NamesSystemDevice(const QString &text)
{
    return ComForm().match(text).hasMatch();
}

QString DeviceShown(const PortListing &port)
{
    return port.portName;
}

bool DeviceFileExists(const QString &)
{
    return false;
}

QString PortNumberMeaning()
{
    return QCoreApplication::translate("PortHelp", "端口号 N 对应 COMN");
}

QString ExamplePortName()
{
    return QStringLiteral("COM3");
}

} // namespace pelx
