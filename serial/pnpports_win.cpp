// SPDX-License-Identifier: MIT
#include "pnpports_win.h"

// After windows.h:
#include <devguid.h>

#include <array>

namespace pelx {

QString RegistryText(HKEY key, const wchar_t *name)
{
    std::array<wchar_t, 256> text{};
    // Registry strings may be stored without a terminator, so the last of the 256 zeroed elements
    // is held back: at most 255 characters (510 bytes) are read, and a longer value fails and
    // gives empty text.
    DWORD bytes = DWORD(text.size() - 1) * sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return QString::fromWCharArray(text.data());
}

void ForEachPresentPort(const PresentPortVisit &visit)
{
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return;
    // SetupDiEnumDeviceInfo fails unless cbSize is set first.
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        const HKEY key =
            SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        // The answer is kept so that the key is closed before the loop can break.
        const bool more = visit(set, info, key, RegistryText(key, L"PortName"));
        RegCloseKey(key);
        if (!more)
            break;
    }
    // Also reached after an early stop; `set` is invalid from here on, so `visit` must not keep
    // it.
    SetupDiDestroyDeviceInfoList(set);
}

} // namespace pelx
