// SPDX-License-Identifier: MIT
#include "portreason.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace pelx {

namespace {

// Builds the English sentences for a port that is busy, absent or delivering nothing, and takes
// the same sentences apart again. The writing functions and the patterns in ReadPortReason must
// agree word for word: a wording changed on one side only is no longer recognised and reads as
// none. Both sides also share this separator, for joining and splitting the list of present ports.
const QString kListSeparator = QStringLiteral(", ");

QString Listed(const PortListing &port)
{
    return port.description.isEmpty()
               ? port.portName
               : QStringLiteral("%1 (%2)").arg(port.portName, port.description);
}

} // namespace

QString InUseReason(const QString &port)
{
    return QStringLiteral("%1 is in use by another program").arg(port);
}

QString MissingReason(const QString &port, const QList<PortListing> &present)
{
    // An empty list needs its own sentence: the "present:" pattern demands at least one character
    // after it and would not match a bare ending.
    if (present.isEmpty())
        return QStringLiteral("%1 does not exist; no serial port is present").arg(port);
    QStringList names;
    for (const PortListing &p : present)
        names << Listed(p);
    return QStringLiteral("%1 does not exist; present: %2").arg(port, names.join(kListSeparator));
}

QString EmptyCompletionsReason(int count, bool writes)
{
    return writes ? QStringLiteral("the driver ended %1 writes in a row with no byte sent; the "
                                   "device is taken as gone")
                        .arg(count)
                  : QStringLiteral("the driver ended %1 reads in a row with no byte; the device "
                                   "is taken as gone")
                        .arg(count);
}

QString HungUpReason()
{
    return QStringLiteral("the device hung up: unplugged, or its other end closed");
}

std::optional<SystemReason> ReadSystemReason(const QString &text)
{
    using R = SystemReason;
    static const std::pair<int, R> known[] = {
        {ENOENT, R::NoSuchFile}, {EACCES, R::PermissionDenied}, {EPERM, R::NotPermitted},
        {EBUSY, R::Busy},        {EIO, R::InputOutput},         {ENODEV, R::NoSuchDevice},
        {ENXIO, R::NoSuchDevice}, {ENOTTY, R::NotATerminal},    {EAGAIN, R::TryAgain},
        {EISDIR, R::IsADirectory}, {ETIMEDOUT, R::TimedOut},    {EPIPE, R::BrokenPipe},
    };
    // Qt words a few of them itself, in the language of its translation when the port failed;
    // the others are the C library's.
    const QString t = text.trimmed();
    for (const auto &[code, reason] : known)
        if (t.compare(qt_error_string(code), Qt::CaseInsensitive) == 0 ||
            t.compare(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive) == 0)
            return reason;
    return std::nullopt;
}

std::optional<PortReason> ReadPortReason(const QString &text)
{
    using Kind = PortReason::Kind;
    static const QRegularExpression inUse(QStringLiteral("^(.+) is in use by another program$"));
    static const QRegularExpression none(
        QStringLiteral("^(.+) does not exist; no serial port is present$"));
    static const QRegularExpression missing(QStringLiteral("^(.+?) does not exist; present: (.+)$"));
    static const QRegularExpression empty(QStringLiteral(
        "^the driver ended ([0-9]+) (reads|writes) in a row with no byte( sent)?; the device is "
        "taken as gone$"));
    if (text == HungUpReason())
        return PortReason{Kind::HungUp, {}, {}, 0};
    if (const auto m = inUse.match(text); m.hasMatch())
        return PortReason{Kind::InUse, m.captured(1), {}, 0};
    if (const auto m = none.match(text); m.hasMatch())
        return PortReason{Kind::Missing, m.captured(1), {}, 0};
    if (const auto m = missing.match(text); m.hasMatch())
        return PortReason{Kind::Missing, m.captured(1), m.captured(2).split(kListSeparator), 0};
    if (const auto m = empty.match(text); m.hasMatch())
        return PortReason{m.captured(2) == u"writes" ? Kind::EmptyWrites : Kind::EmptyReads, {},
                          {}, m.captured(1).toInt()};
    return std::nullopt;
}

} // namespace pelx
