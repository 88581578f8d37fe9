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
#include <cfgmgr32.h>
#include <setupapi.h>

namespace pelx {

// The value `name` of the registry key `key` as text; empty when it is missing or not text.
QString RegistryText(HKEY key, const wchar_t *name);

// The serial number that a device instance ID carries: "USB\VID_0403&PID_6001\A50285BI" and
// "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000" carry A50285BI and A50285BIA. Empty for an ID of
// any other bus, and for one whose last part Windows made up for a device without a serial
// number (it holds a '&': "USB\VID_1A86&PID_7523\5&2A0B2A2D&0&2").
QString SerialNumberOfInstance(const QString &instanceId);

// The serial number of the device `device` (a device instance), or of the USB device it is a
// function of; empty when neither has one.
QString DeviceSerialNumber(DEVINST device);

// Calls `visit` for each port of the ports class that is present, with the device set, the
// port's entry in it, its open device key and its port name as the driver records it ("COM3").
// The key is closed once `visit` returns; `visit` returns false to stop the walk. Ports whose
// device key cannot be opened are passed over. Nothing is visited when the system cannot list
// the class.
using PresentPortVisit = std::function<bool(HDEVINFO set, SP_DEVINFO_DATA &info, HKEY key,
                                            const QString &portName)>;
void ForEachPresentPort(const PresentPortVisit &visit);

} // namespace pelx
