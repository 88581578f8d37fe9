// SPDX-License-Identifier: MIT
#include "openfailure.h"

#include "portreason.h"

namespace pelx {

// Turns a diagnosed open failure into one English message. The overload taking a device and a
// reason runs DiagnoseOpenFailure and passes its result here, where the kind decides which other
// fields are read. Only the Missing case asks the system anything further: the list of ports at
// that moment.
QString ExplainOpenFailure(const OpenFailure &f)
{
    using Kind = OpenFailure::Kind;
    switch (f.kind) {
    case Kind::Unexplained:
        return f.reason;
    case Kind::Missing:
        // The ports present now, as the message is told, not as they were at start-up.
        return MissingReason(f.device, AvailablePorts());
    case Kind::NotSerialPort:
        return QStringLiteral("not a serial port: %1").arg(f.device);
    case Kind::NoPermission:
        if (f.group.isEmpty())
            return QStringLiteral("permission denied: only the owner of %1 may use it").arg(f.device);
        return QStringLiteral("permission denied: add yourself to the %1 group (then log in again)")
            .arg(f.group);
    case Kind::InUse:
        // The Linux diagnosis also leaves pid at 0 when several processes have the device open, so
        // the system's reason stands in for a name.
        if (f.pid == 0)
            return QStringLiteral("port %1 is in use by another program (%2)").arg(f.device, f.reason);
        return QStringLiteral("port %1 is in use by process %2 (%3)")
            .arg(f.device)
            .arg(f.pid)
            .arg(f.process);
    case Kind::LockNotWritten:
        // A limit of 0 bytes is a real one and must be reported; only -1 means no small limit.
        if (f.sizeLimit >= 0)
            return QStringLiteral("cannot write the lock file of port %1: the file size limit "
                                  "(ulimit -f) is %2 bytes")
                .arg(f.device)
                .arg(f.sizeLimit);
        return QStringLiteral("cannot write the lock file of port %1 (%2)").arg(f.device, f.reason);
    case Kind::StaleLock:
        // arg() fills every copy of a marker, so lockFile goes into both %2 places and pid into
        // %3.
        return QStringLiteral("port %1 is locked by %2, a lock file of process %3, which has gone; "
                              "remove it: sudo rm %2")
            .arg(f.device, f.lockFile)
            .arg(f.pid);
    }
    return f.reason;
}

QString ExplainOpenFailure(const QString &device, const QString &reason)
{
    return ExplainOpenFailure(DiagnoseOpenFailure(device, reason));
}

} // namespace pelx
