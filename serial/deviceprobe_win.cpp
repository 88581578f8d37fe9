// SPDX-License-Identifier: MIT
#include "deviceprobe.h"

// Windows: the device behind a COM port, from the Plug and Play records of the ports class.
// The instance ID tells a USB bridge (it carries a USB vendor ID: "USB\VID_0403&PID_6001\…",
// "FTDIBUS\VID_0403+PID_6001+…\0000") from a UART on the machine ("ACPI\PNP0501\…"); a FTDI
// bridge's driver keeps its latency timer among the device's parameters ("LatencyTimer", ms).

#include "pnpports_win.h"

#include <array>

namespace pelx {

namespace {

DeviceKind KindOfInstance(const QString &instanceId)
{
    const QString id = instanceId.toUpper();
    if (id.contains(QStringLiteral("VID_")))
        return DeviceKind::UsbBridge;
    if (id.startsWith(QStringLiteral("ACPI\\PNP0500")) ||
        id.startsWith(QStringLiteral("ACPI\\PNP0501")))
        return DeviceKind::Uart; // a 16550-compatible UART
    return DeviceKind::Unknown;
}

} // namespace

QString DefaultSystemRoot()
{
    return {};
}

DeviceFacts ProbeDevice(const QString &device, const QString &)
{
    DeviceFacts facts;
    QString com = device;
    if (com.startsWith(QStringLiteral("\\\\.\\")) || com.startsWith(QStringLiteral("//./")))
        com = com.mid(4);
    ForEachPresentPort([&](HDEVINFO set, SP_DEVINFO_DATA &info, HKEY key, const QString &port) {
        if (port.compare(com, Qt::CaseInsensitive) != 0)
            return true;
        DWORD latency = 0;
        DWORD bytes = sizeof(latency);
        DWORD type = 0;
        if (RegQueryValueExW(key, L"LatencyTimer", nullptr, &type,
                             reinterpret_cast<BYTE *>(&latency), &bytes) == ERROR_SUCCESS &&
            type == REG_DWORD && latency <= 255)
            facts.latencyTimerMs = int(latency);

        std::array<wchar_t, 512> id{};
        if (SetupDiGetDeviceInstanceIdW(set, &info, id.data(), DWORD(id.size()), nullptr))
            facts.kind = KindOfInstance(QString::fromWCharArray(id.data()));
        std::array<wchar_t, 128> service{};
        if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_SERVICE, nullptr,
                                              reinterpret_cast<BYTE *>(service.data()),
                                              DWORD(service.size() - 1) * sizeof(wchar_t), nullptr))
            facts.driver = QString::fromWCharArray(service.data());
        if (facts.kind != DeviceKind::UsbBridge)
            facts.latencyTimerMs.reset(); // only a bridge's timer means a latency
        return false;
    });
    return facts;
}

bool RequestLowLatency(qintptr)
{
    return false; // on Windows the latency timer is a setting of the bridge's driver
}

} // namespace pelx
