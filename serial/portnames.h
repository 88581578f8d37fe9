// SPDX-License-Identifier: MIT
#pragma once

// What port names mean on this system: the device a port number opens by default, how names
// compare, where a named device is found, and how the port listing shows and checks a device.
// One implementation per platform, chosen in CMakeLists.txt: portnames_win.cpp (COM ports, the
// registry's port list) and portnames_unix.cpp (devices under /dev, Qt Serial Port's list).
// The listing itself (AvailablePorts) is declared in portlisting.h, and DeviceNamed and
// SystemLocationOf in porttext.h; both files define them too.

#include <QString>

#include <optional>

namespace pelx {

struct PortListing;

// The device that port number `n` (1 or more) opens when no PELX_COM<n> names another:
// "COM<n>" on Windows, "/dev/ttyS<n-1>" elsewhere.
QString DefaultDeviceForPort(int n);

// The port number whose default device is the listed port `portName` ("COM3" → 3,
// "ttyS0" → 1), whatever its size; none for any other name.
std::optional<int> DefaultPortNumber(const QString &portName);

// Whether port names and devices are told apart by case (not on Windows).
Qt::CaseSensitivity PortNameCase();

// Whether `text` (trimmed, starting with no number) names a device of this system by its form
// or by its existence: "COM3", "\\.\COM3" or "COM3:" on Windows; an existing path, or an
// existing name under /dev, elsewhere. The ports the system lists count besides (NamesDevice).
bool NamesSystemDevice(const QString &text);

// How the listing shows the device of a listed port: its COM name on Windows, its path
// elsewhere.
QString DeviceShown(const PortListing &port);

// Whether `device` exists as a file. COM devices are not files, so on Windows the port list is
// all there is and this is false.
bool DeviceFileExists(const QString &device);

// The listing's line that says what a port number stands for on this system.
QString PortNumberMeaning();

// A port name for the examples of help texts: "COM3" on Windows, "/dev/ttyUSB0" elsewhere.
QString ExamplePortName();

} // namespace pelx
