// SPDX-License-Identifier: MIT
#include "connect.h"

namespace pelx {

ConnectResult Connect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return {ConnectResult::Outcome::AlreadyOpen, comm.device(), {}};

    const auto port = ReadPortText(portText, QProcessEnvironment::systemEnvironment());
    if (!port)
        return {ConnectResult::Outcome::OutOfRange, {}, {}};
    if (port->number)
        comm.setCommPort(*port->number);
    else
        comm.setPortName(port->device);
    comm.setSettings(QString::fromLatin1(kLineSettings));
    if (!comm.setPortOpen(true))
        return {ConnectResult::Outcome::OpenFailed, comm.device(), comm.errorString()};
    return {ConnectResult::Outcome::Opened, comm.device(), {}};
}

} // namespace pelx
