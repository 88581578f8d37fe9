// SPDX-License-Identifier: MIT
#include "deviceprobe.h"

// Platforms without a probe of their own: nothing is learned, so the quiet time is the one for
// an unknown device.

namespace pelx {

QString DefaultSystemRoot()
{
    return {};
}

DeviceFacts ProbeDevice(const QString &, const QString &)
{
    return {};
}

bool RequestLowLatency(qintptr)
{
    return false;
}

} // namespace pelx
