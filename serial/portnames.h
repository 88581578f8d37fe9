// SPDX-License-Identifier: MIT
#pragma once

// What port names mean on this system: the device a port number opens by default, how names
// compare, where a named device is found, and how the port listing shows and checks a device.
// One implementation per platform, chosen in CMakeLists.txt: portnames_win.cpp (COM ports, the
// registry's port list) and portnames_unix.cpp (devices under /dev, Qt Serial Port's list).
// The port text (porttext.h) and the port listing (portlisting.h) stand on these.

#include <QList>
#include <QString>

#include <optional>

namespace pelx {

// One serial port as the system lists it; what the system reports, in a form that tests can
// make up.
struct PortListing
{
    QString portName;       // "ttyUSB0", "COM3"
    QString systemLocation; // "/dev/ttyUSB0", "\\.\COM3"
    QString description;    // empty when the system does not know it
    QString manufacturer;   // empty when the system does not know it
    // The adapter's own serial number, which tells two of one make apart; empty when it has
    // none or the system does not know it. Last, with its default, so that a listing made up
    // of the four above stays complete.
    QString serialNumber{};
};

// The serial ports the system knows of right now (pseudo-terminals are not among them).
QList<PortListing> AvailablePorts();

// The device that a device name opens, as the operator sees it: a path stays as it is and a
// bare name ("ttyUSB0") is taken under /dev; on Windows the COM name ("COM3" for "\\.\COM3",
// "COM3:" or "com3").
QString DeviceNamed(const QString &name);

// Where the system finds `device`: a path as it is, a bare name under /dev; on Windows the
// name under "\\.\". For opening it, and for comparing a device with a listed port's system
// location.
QString SystemLocationOf(const QString &device);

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
