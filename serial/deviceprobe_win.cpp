// SPDX-License-Identifier: MIT
#include "deviceprobe.h"

// Windows: the device behind a COM port, from the Plug and Play records of the ports class.
// The instance ID tells a USB bridge (it carries a USB vendor ID: "USB\VID_0403&PID_6001\…",
// "FTDIBUS\VID_0403+PID_6001+…\0000") from a UART on the machine ("ACPI\PNP0501\…"); a FTDI
// bridge's driver keeps its latency timer among the device's parameters ("LatencyTimer", ms).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <devguid.h>
#include <setupapi.h>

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

// The value `name` of `key` as text, or empty.
QString TextValue(HKEY key, const wchar_t *name)
{
    std::array<wchar_t, 256> text{};
    DWORD bytes = DWORD(text.size() - 1) * sizeof(wchar_t);
    DWORD type = 0;
    const auto data = reinterpret_cast<BYTE *>(text.data());
    if (RegQueryValueExW(key, name, nullptr, &type, data, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return QString::fromWCharArray(text.data());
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
    const HDEVINFO set =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return facts;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        const HKEY key =
            SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        if (TextValue(key, L"PortName").compare(com, Qt::CaseInsensitive) != 0) {
            RegCloseKey(key);
            continue;
        }
        DWORD latency = 0;
        DWORD bytes = sizeof(latency);
        DWORD type = 0;
        if (RegQueryValueExW(key, L"LatencyTimer", nullptr, &type,
                             reinterpret_cast<BYTE *>(&latency), &bytes) == ERROR_SUCCESS &&
            type == REG_DWORD && latency <= 255)
            facts.latencyTimerMs = int(latency);
        RegCloseKey(key);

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
        break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return facts;
}

bool RequestLowLatency(qintptr)
{
    return false; // on Windows the latency timer is a setting of the bridge's driver
}

} // namespace pelx
