// SPDX-License-Identifier: MIT
#include "porttext.h"

#include "fieldconversions.h"

#include <algorithm>

namespace pelx {

// Turns typed port text into the device to open. ReadPortText first asks NamesDevice whether the
// text is a device by itself; otherwise it converts the text to a number, which DeviceForPort maps
// through the environment or the system default.
QString DeviceForPort(int n, const QProcessEnvironment &env)
{
    if (n < 1)
        return {};
    const QString mapped = env.value(QStringLiteral("PELX_COM%1").arg(n));
    if (!mapped.isEmpty())
        return mapped;
    return DefaultDeviceForPort(n);
}

bool LooksLikeDeviceName(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar first = t.front();
    return !(first.isDigit() || first == u'+' || first == u'-' || first == u'.' || first == u'&');
}

bool NamesDevice(const QString &text)
{
    if (!LooksLikeDeviceName(text))
        return false;
    const QString t = text.trimmed();
    if (NamesSystemDevice(t))
        return true;
    const auto ports = AvailablePorts();
    // A listed name as typed, or in the form the system gives it ("\\.\CNCA0" for CNCA0).
    return std::any_of(ports.begin(), ports.end(), [&](const PortListing &p) {
        return p.portName.compare(t, PortNameCase()) == 0 ||
               p.portName.compare(DeviceNamed(t), PortNameCase()) == 0;
    });
}

std::optional<TypedPort> ReadPortText(const QString &typed, const QProcessEnvironment &env)
{
    if (NamesDevice(typed))
        return TypedPort{std::nullopt, DeviceNamed(typed.trimmed())};
    const auto number = ToInt16(ParseNumber(typed));
    if (!number)
        return std::nullopt;
    // Zero and negative numbers still give a result, with an empty device.
    return TypedPort{number, DeviceForPort(*number, env)};
}

} // namespace pelx
