// SPDX-License-Identifier: MIT
#include "porttext.h"

#include "fieldconversions.h"
#include "mscomm.h"
#include "portlisting.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace pelx {

#ifndef Q_OS_WIN
namespace {

bool StartsWithPath(const QString &device)
{
    return device.startsWith(u'/') || device.startsWith(QStringLiteral("./")) ||
           device.startsWith(QStringLiteral("../"));
}

} // namespace
#endif

QString SystemLocationOf(const QString &device)
{
#ifdef Q_OS_WIN
    if (device.startsWith(QStringLiteral("\\\\.\\")) || device.startsWith(QStringLiteral("//./")))
        return device;
    return QStringLiteral("\\\\.\\") + device;
#else
    return StartsWithPath(device) ? device : QStringLiteral("/dev/") + device;
#endif
}

QString DeviceNamed(const QString &name)
{
#ifdef Q_OS_WIN
    return name; // "COM3" reads better than its system location "\\.\COM3"
#else
    return SystemLocationOf(name);
#endif
}

bool NamesDevice(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar first = t.front();
    if (first.isDigit() || first == u'+' || first == u'-' || first == u'.' || first == u'&')
        return false;
#ifdef Q_OS_WIN
    static const QRegularExpression comName(QStringLiteral("^COM[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (comName.match(t).hasMatch())
        return true;
#else
    if (QFileInfo::exists(DeviceNamed(t)))
        return true;
#endif
    const auto ports = AvailablePorts();
    return std::any_of(ports.begin(), ports.end(),
                       [&](const PortListing &p) { return p.portName == t; });
}

std::optional<TypedPort> ReadPortText(const QString &typed, const QProcessEnvironment &env)
{
    if (NamesDevice(typed))
        return TypedPort{std::nullopt, DeviceNamed(typed.trimmed())};
    const auto number = ToInt16(ParseNumber(typed));
    if (!number)
        return std::nullopt;
    return TypedPort{number, MSComm::DeviceForPort(*number, env)};
}

} // namespace pelx
