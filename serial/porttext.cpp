// SPDX-License-Identifier: MIT
#include "porttext.h"

#include "fieldconversions.h"

#include <algorithm>

namespace pelx {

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
    if (t.startsWith(QLatin1String("./")) || t.startsWith(QLatin1String("../")))
        return true;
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
    return TypedPort{number, DeviceForPort(*number, env)};
}

QString PortTextOrVariable(const std::optional<QString> &given, const QProcessEnvironment &env)
{
    return given ? *given : env.value(QStringLiteral("PELX_PORT"));
}

std::optional<PortTextFault> CheckPortText(const QString &text, const QProcessEnvironment &env)
{
    if (LooksLikeDeviceName(text)) {
        if (NamesDevice(text))
            return std::nullopt;
        return PortTextFault::NoSuchDevice;
    }
    const auto port = ReadPortText(text, env);
    if (!port)
        return PortTextFault::OutOfRange;
    if (port->number && *port->number < 1)
        return PortTextFault::NumberBelowOne;
    return std::nullopt;
}

} // namespace pelx
