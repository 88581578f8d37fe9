// SPDX-License-Identifier: MIT
#pragma once
// Windows: the serial ports Plug and Play lists as present, walked once for the port list and
// for the device probe alike. Only the Windows build includes this header.
#include <QString>

#include <functional>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <setupapi.h>

namespace pelx {

// The value `name` of the registry key `key` as text; empty when it is missing or not text.
QString RegistryText(HKEY key, const wchar_t *name);

// Calls `visit` for each port of the ports class that is present, with the device set, the
// port's entry in it, its open device key and its port name as the driver records it ("COM3").
// The key is closed once `visit` returns; `visit` returns false to stop the walk. Ports whose
// device key cannot be opened are passed over. Nothing is visited when the system cannot list
// the class.
using PresentPortVisit = std::function<bool(HDEVINFO set, SP_DEVINFO_DATA &info, HKEY key,
                                            const QString &portName)>;
void ForEachPresentPort(const PresentPortVisit &visit);

} // namespace pelx
