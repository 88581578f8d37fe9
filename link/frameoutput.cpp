// SPDX-License-Identifier: MIT
#include "frameoutput.h"

namespace pelx {

// Output() is tried only on an open port; errorString() is read only after it fails.
std::optional<Refusal> SendFrame(MSComm &comm, const Frame &frame)
{
    if (!comm.PortOpen())
        return Refusal::PortClosed();
    if (comm.Output(frame))
        return std::nullopt;
    return Refusal::PortClosed(comm.errorString());
}

} // namespace pelx
