// SPDX-License-Identifier: MIT
#include "portlisting.h"

#include "portnames.h"
#include "porttext.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace pelx {

namespace {

// The connect action reads the number with ToInt16, so no larger number can be typed.
constexpr int kMaxPortNumber = 32767;

const QString kVariablePrefix = QStringLiteral("PELX_COM");

// A PELX_COM<N> variable as found in the environment. `number` is set only when the port
// number N reads exactly this variable: DeviceForPort looks up "PELX_COM" followed by N in
// decimal without leading zeros, so PELX_COM05 and PELX_COM0 are never read.
struct Mapping
{
    QString key;
    QString device;
    QString digits;
    std::optional<int> number;
};

std::optional<int> PortNumberOfDigits(const QString &digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 1 || n > kMaxPortNumber || QString::number(n) != digits)
        return std::nullopt;
    return n;
}

QList<Mapping> MappingsIn(const QProcessEnvironment &env)
{
    // Windows' environment names ignore case, and so does the lookup of PELX_COM<N> there.
    static const QRegularExpression keyPattern(QStringLiteral("^PELX_COM([0-9]+)$"),
                                               PortNameCase() == Qt::CaseInsensitive
                                                   ? QRegularExpression::CaseInsensitiveOption
                                                   : QRegularExpression::NoPatternOption);
    QList<Mapping> out;
    const QStringList keys = env.keys();
    for (const QString &key : keys) {
        const auto match = keyPattern.match(key);
        if (!match.hasMatch())
            continue;
        const QString device = env.value(key);
        if (device.isEmpty()) // an empty variable counts as unset
            continue;
        const QString digits = match.captured(1);
        out.append({key, device, digits, PortNumberOfDigits(digits)});
    }
    // Usable ones by number, then the unused ones by name.
    std::sort(out.begin(), out.end(), [](const Mapping &a, const Mapping &b) {
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value();
        if (a.number && *a.number != *b.number)
            return *a.number < *b.number;
        return a.key < b.key;
    });
    return out;
}

bool OpensPort(const QString &device, const PortListing &port)
{
    if (device.isEmpty())
        return false;
    return SystemLocationOf(device).compare(port.systemLocation, PortNameCase()) == 0 ||
           device.compare(port.portName, PortNameCase()) == 0;
}

// The number whose default device is this port's name, if any; the caller still checks that
// no variable points that number elsewhere.
std::optional<int> DefaultNumber(const PortListing &port)
{
    const auto n = DefaultPortNumber(port.portName);
    if (!n || *n > kMaxPortNumber)
        return std::nullopt;
    return n;
}

QString WhatToTypeWith(const PortListing &port, const QProcessEnvironment &env,
                       const QList<Mapping> &mappings)
{
    // A number is suggested only when the connect action, reading it, opens this port.
    const auto numberOpens = [&](int n) {
        const auto typed = ReadPortText(QString::number(n), env);
        return typed && OpensPort(typed->device, port);
    };
    if (const auto n = DefaultNumber(port); n && numberOpens(*n))
        return QString::number(*n);
    for (const Mapping &m : mappings) {
        if (m.number && numberOpens(*m.number))
            return QString::number(*m.number);
    }
    // A name that the connect action would look for elsewhere is typed as its full path.
    if (!port.systemLocation.isEmpty() &&
        SystemLocationOf(DeviceNamed(port.portName)).compare(port.systemLocation,
                                                             PortNameCase()) != 0)
        return port.systemLocation;
    return port.portName;
}

// "ttyUSB2" before "ttyUSB10": the text before the trailing digits, then their value.
bool NaturalLess(const QString &a, const QString &b)
{
    const auto split = [](const QString &s) {
        qsizetype i = s.size();
        while (i > 0 && s.at(i - 1).isDigit())
            --i;
        return std::pair{s.left(i), s.mid(i).toULongLong()};
    };
    const auto sa = split(a);
    const auto sb = split(b);
    if (sa != sb)
        return sa < sb;
    return a < b;
}

bool DeviceExists(const QString &device, const QList<PortListing> &ports)
{
    if (std::any_of(ports.begin(), ports.end(),
                    [&](const PortListing &p) { return OpensPort(device, p); }))
        return true;
    return DeviceFileExists(device);
}

QString MoreLine(qsizetype left)
{
    return QCoreApplication::translate("PortHelp", "  …另有 %1 个未列出").arg(left);
}

} // namespace

QString WhatToType(const PortListing &port, const QProcessEnvironment &env)
{
    return WhatToTypeWith(port, env, MappingsIn(env));
}

QStringList AboutPort(const PortListing &port, const QList<PortListing> &ports)
{
    QStringList about;
    for (const QString &known : {port.description, port.manufacturer})
        if (!known.isEmpty())
            about << known;
    // Two adapters of one make read alike: their serial numbers tell which is which.
    const auto sameName = [&](const PortListing &p) { return p.description == port.description; };
    if (!port.serialNumber.isEmpty() && !port.description.isEmpty() &&
        std::count_if(ports.begin(), ports.end(), sameName) > 1)
        about << QCoreApplication::translate("PortHelp", "序列号 %1").arg(port.serialNumber);
    return about;
}

QString PortHelpText(const QList<PortListing> &ports, const QProcessEnvironment &env)
{
    const QList<Mapping> mappings = MappingsIn(env);

    struct Entry
    {
        const PortListing *port;
        QString typed;
        std::optional<int> number;
    };
    QList<Entry> entries;
    entries.reserve(ports.size());
    for (const PortListing &p : ports) {
        QString typed = WhatToTypeWith(p, env, mappings);
        const auto number = PortNumberOfDigits(typed);
        entries.append({&p, std::move(typed), number});
    }
    // Named ports first: on this side of the list are the adapters that no number reaches, and
    // they must not be cut off by a long row of built-in ports.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.number.has_value() != b.number.has_value())
            return !a.number.has_value();
        if (a.number)
            return *a.number < *b.number;
        return NaturalLess(a.typed, b.typed);
    });

    QStringList lines;
    if (entries.isEmpty()) {
        lines << QCoreApplication::translate("PortHelp", "当前未找到串口");
    } else {
        lines << QCoreApplication::translate("PortHelp", "当前的串口（在此输入 → 打开的设备）：");
        for (qsizetype i = 0; i < std::min(entries.size(), kPortHelpMaxListed); ++i) {
            const Entry &e = entries.at(i);
            QString line = QStringLiteral("  %1 → %2").arg(e.typed, DeviceShown(*e.port));
            const QStringList about = AboutPort(*e.port, ports);
            if (!about.isEmpty())
                line += QStringLiteral("（%1）").arg(about.join(QStringLiteral("，")));
            lines << line;
        }
        if (entries.size() > kPortHelpMaxListed)
            lines << MoreLine(entries.size() - kPortHelpMaxListed);
    }

    if (!mappings.isEmpty()) {
        lines << QCoreApplication::translate("PortHelp", "环境变量 PELX_COM<N>（端口号 → 设备）：");
        for (qsizetype i = 0; i < std::min(mappings.size(), kPortHelpMaxListed); ++i) {
            const Mapping &m = mappings.at(i);
            if (m.number) {
                lines << QStringLiteral("  %1 → %2（%3）")
                             .arg(QString::number(*m.number), m.device,
                                  DeviceExists(m.device, ports)
                                      ? QCoreApplication::translate("PortHelp", "存在")
                                      : QCoreApplication::translate("PortHelp", "不存在"));
            } else {
                lines << QCoreApplication::translate("PortHelp",
                                                     "  %1 → %2（端口号无效，不会使用）")
                             .arg(m.key, m.device);
            }
        }
        if (mappings.size() > kPortHelpMaxListed)
            lines << MoreLine(mappings.size() - kPortHelpMaxListed);
    }

    lines << PortNumberMeaning();
    lines << QCoreApplication::translate(
        "PortHelp", "设置了环境变量 PELX_COM<N> 时，端口号 N 改为打开它所指的设备");
    return lines.join(u'\n');
}

bool IsPresent(const QString &device)
{
    return DeviceExists(device, AvailablePorts());
}

QString CurrentPortHelpText()
{
    return PortHelpText(AvailablePorts(), QProcessEnvironment::systemEnvironment());
}

} // namespace pelx
