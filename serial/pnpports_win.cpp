// SPDX-License-Identifier: MIT
#include "pnpports_win.h"

// After windows.h:
#include <devguid.h>

#include <QStringList>

#include <array>

namespace pelx {

// Walks the present ports of the Windows ports class and finds the serial number behind a device.
// ForEachPresentPort lends each visitor an open registry key, with the port name already read
// through RegistryText. DeviceSerialNumber climbs the device tree, letting SerialNumberOfInstance
// judge each ID until one yields a number.
QString RegistryText(HKEY key, const wchar_t *name)
{
    std::array<wchar_t, 256> text{};
    // One element is held back: at most 255 characters are read into the zeroed array, so the text
    // ends in a null even if the stored value has none.
    DWORD bytes = DWORD(text.size() - 1) * sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return QString::fromWCharArray(text.data());
}

QString SerialNumberOfInstance(const QString &instanceId)
{
    const QStringList parts = instanceId.split(u'\\');
    if (parts.size() != 3)
        return {};
    if (parts[0].compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0)
        return parts[2].contains(u'&') ? QString() : parts[2];
    if (parts[0].compare(QLatin1String("FTDIBUS"), Qt::CaseInsensitive) == 0) {
        const QStringList ids = parts[1].split(u'+');
        // An empty result here is not final: DeviceSerialNumber takes it as a reason to try the
        // parent.
        return ids.size() == 3 ? ids[2] : QString();
    }
    return {};
}

QString DeviceSerialNumber(DEVINST device)
{
    // A port of a composite device (its own ID "USB\VID_…&PID_…&MI_00\…") or of a bridge with a
    // bus of its own is a child of the USB device that has the number: two steps up at most.
    for (int up = 0; up < 3; ++up) {
        std::array<wchar_t, MAX_DEVICE_ID_LEN + 1> id{};
        if (CM_Get_Device_IDW(device, id.data(), ULONG(id.size() - 1), 0) != CR_SUCCESS)
            return {};
        if (const QString serial = SerialNumberOfInstance(QString::fromWCharArray(id.data()));
            !serial.isEmpty())
            return serial;
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, device, 0) != CR_SUCCESS)
            return {};
        device = parent;
    }
    return {};
}

void ForEachPresentPort(const PresentPortVisit &visit)
{
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA info{};
    // SetupAPI rejects the structure unless its size is set before the first call.
    info.cbSize = sizeof(info);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        const HKEY key =
            SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        // Failure is INVALID_HANDLE_VALUE here, not null, so a null test would let it through.
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const bool more = visit(set, info, key, RegistryText(key, L"PortName"));
        // Closed before `more` is tested, so a visitor that stops the walk leaks no key.
        RegCloseKey(key);
        if (!more)
            break;
    }
    SetupDiDestroyDeviceInfoList(set);
}

} // namespace pelx
