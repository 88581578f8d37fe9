// SPDX-License-Identifier: MIT
#include "connect.h"

namespace pelx {

namespace {

// The connect action up to the open: a device name that does not exist fails as missing, the
// number is read, the port chosen and the line set up. The result when the connect ends here.
std::optional<ConnectResult> ChoosePort(MSComm &comm, const QString &portText)
{
    if (LooksLikeDeviceName(portText) && !NamesDevice(portText)) {
        const QString device = DeviceNamed(portText.trimmed());
        const QString reason = QStringLiteral("no such device");
        return ConnectResult{ConnectResult::Outcome::OpenFailed, device, reason,
                             {OpenFailure::Kind::Missing, device, reason, {}, 0, {}, {}}};
    }
    const auto port = ReadPortText(portText, QProcessEnvironment::systemEnvironment());
    if (!port)
        return ConnectResult{ConnectResult::Outcome::OutOfRange, {}, {}, {}};
    if (port->number)
        comm.setCommPort(*port->number);
    else
        comm.setPortName(port->device);
    comm.setSettings(QString::fromLatin1(kLineSettings));
    return std::nullopt;
}

} // namespace

ConnectResult Connect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return {ConnectResult::Outcome::AlreadyOpen, comm.device(), {}, {}};
    if (const auto ended = ChoosePort(comm, portText))
        return *ended;
    return ConnectEnded(comm, comm.setPortOpen(true));
}

std::optional<ConnectResult> BeginConnect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return ConnectResult{ConnectResult::Outcome::AlreadyOpen, comm.device(), {}, {}};
    if (comm.isOpening())
        return std::nullopt;
    if (const auto ended = ChoosePort(comm, portText))
        return ended;
    if (!comm.beginOpen())
        return ConnectEnded(comm, false);
    return std::nullopt;
}

ConnectResult ConnectEnded(MSComm &comm, bool opened)
{
    if (opened)
        return {ConnectResult::Outcome::Opened, comm.device(), {}, {}};
    const QString device = comm.device();
    if (device.isEmpty())
        return {ConnectResult::Outcome::OpenFailed, {}, comm.errorString(), {}};
    OpenFailure why = DiagnoseOpenFailure(device, comm.errorString());
    // A lock left by a program that was killed while it held the port keeps every open out;
    // once it is removed, the port opens (lock files are Linux's: the open there never waits).
    if (why.kind == OpenFailure::Kind::StaleLock && RemoveStaleLock(device)) {
        if (comm.setPortOpen(true))
            return {ConnectResult::Outcome::Opened, device, {}, {}};
        why = DiagnoseOpenFailure(device, comm.errorString());
    }
    return {ConnectResult::Outcome::OpenFailed, device, comm.errorString(), why};
}

} // namespace pelx
