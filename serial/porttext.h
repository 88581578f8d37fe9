// SPDX-License-Identifier: MIT
#pragma once

// What the operator types into the port-number field, turned into the device that connecting
// opens. The connect action, MSComm and the port listing all ask these functions, so that the
// device a text opens and the text the listing suggests for a device never disagree.

#include "portnames.h" // DeviceNamed, which a device text opens

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelx {

// The device that port number `n` stands for under `env`: the variable PELX_COM<n> when it is
// set and not empty, otherwise the system's default device for the number (COM<n> on Windows,
// /dev/ttyS<n-1> elsewhere). Empty for n < 1.
QString DeviceForPort(int n, const QProcessEnvironment &env);

// What a port text stands for.
struct TypedPort
{
    std::optional<std::int16_t> number; // the port number, when the text is read as one
    QString device; // the device an open uses; empty when the number stands for none (n < 1)
};

// Reads the port text as the connect button does. Text that starts with a number (after
// blanks) is converted with ParseNumber and ToInt16 and selects that port number, whose device
// is DeviceForPort(number, env). Text that starts with no number but names an existing
// serial device ("/dev/ttyUSB0", "ttyUSB0", "COM3") selects that device (see DeviceNamed).
// Any other text reads as port 0. Empty when the number lies outside -32768..32767.
std::optional<TypedPort> ReadPortText(const QString &typed, const QProcessEnvironment &env);

// Whether `text` is meant as a device name rather than a port number: after blanks it starts
// with neither a digit, a sign, a point nor "&" ("ttyUSB0", "/dev/ttyS9", "COM3", "abc"). An
// empty text is none.
bool LooksLikeDeviceName(const QString &text);

// Whether `text` names a device by itself rather than a port number: it does not start with a
// digit, sign, point or "&", and the device exists (on Windows: COM<n> or a listed port name).
bool NamesDevice(const QString &text);

} // namespace pelx
