// SPDX-License-Identifier: MIT
#include "connect.h"

namespace pelx {

// Makes one open attempt from the port text, repeated once if a stale lock could be removed, and
// returns at the first step that settles the outcome. The port is chosen before the open because
// MSComm ignores a new choice while one is open.
ConnectResult Connect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return {ConnectResult::Outcome::AlreadyOpen, comm.device(), {}, {}};

    if (LooksLikeDeviceName(portText) && !NamesDevice(portText)) {
        const QString device = DeviceNamed(portText.trimmed());
        const QString reason = QStringLiteral("no such device");
        return {ConnectResult::Outcome::OpenFailed, device, reason,
                {OpenFailure::Kind::Missing, device, reason, {}, 0, {}, {}}};
    }
    const auto port = ReadPortText(portText, QProcessEnvironment::systemEnvironment());
    if (!port)
        return {ConnectResult::Outcome::OutOfRange, {}, {}, {}};
    if (port->number)
        comm.setCommPort(*port->number);
    else
        comm.setPortName(port->device);
    // The port is closed here, so this only stores the values; setPortOpen applies them after
    // opening the device.
    comm.setSettings(QString::fromLatin1(kLineSettings));
    if (comm.setPortOpen(true))
        return {ConnectResult::Outcome::Opened, comm.device(), {}, {}};
    const QString device = comm.device();
    // Port number 0, for example, maps to no device: setPortOpen failed before trying the system,
    // leaving nothing to diagnose.
    if (device.isEmpty())
        return {ConnectResult::Outcome::OpenFailed, {}, comm.errorString(), {}};
    OpenFailure why = DiagnoseOpenFailure(device, comm.errorString());
    // A lock left by a program that was killed while it held the port keeps every open out;
    // once it is removed, the port opens.
    if (why.kind == OpenFailure::Kind::StaleLock && RemoveStaleLock(device)) {
        if (comm.setPortOpen(true))
            return {ConnectResult::Outcome::Opened, device, {}, {}};
        // The retry can fail for a different reason than the lock.
        why = DiagnoseOpenFailure(device, comm.errorString());
    }
    return {ConnectResult::Outcome::OpenFailed, device, comm.errorString(), why};
}

} // namespace pelx
