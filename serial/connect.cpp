// SPDX-License-Identifier: MIT
#include "connect.h"

namespace pelx {

namespace {

// Steps 1 to 5 of the connect action: the port chosen from the text and the line set up. False
// when the number is out of range, and nothing was touched.
bool ChoosePort(MSComm &comm, const QString &portText)
{
    const auto port = ReadPortText(portText, QProcessEnvironment::systemEnvironment());
    if (!port)
        return false;
    if (port->number)
        comm.setCommPort(*port->number);
    else
        comm.setPortName(port->device);
    comm.setSettings(QString::fromLatin1(kLineSettings));
    return true;
}

} // namespace

ConnectResult Connect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return {ConnectResult::Outcome::AlreadyOpen, comm.device(), {}};
    if (!ChoosePort(comm, portText))
        return {ConnectResult::Outcome::OutOfRange, {}, {}};
    return ConnectEnded(comm, comm.setPortOpen(true));
}

std::optional<ConnectResult> BeginConnect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return ConnectResult{ConnectResult::Outcome::AlreadyOpen, comm.device(), {}};
    if (comm.isOpening())
        return std::nullopt;
    if (!ChoosePort(comm, portText))
        return ConnectResult{ConnectResult::Outcome::OutOfRange, {}, {}};
    if (!comm.beginOpen())
        return ConnectEnded(comm, false);
    return std::nullopt;
}

ConnectResult ConnectEnded(const MSComm &comm, bool opened)
{
    if (!opened)
        return {ConnectResult::Outcome::OpenFailed, comm.device(), comm.errorString()};
    return {ConnectResult::Outcome::Opened, comm.device(), {}};
}

} // namespace pelx
