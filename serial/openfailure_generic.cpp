// SPDX-License-Identifier: MIT
// Why an open failed, where the system tells no more than its own reason (on Windows the line
// words its reasons itself).
#include "openfailure.h"

namespace pelx {

OpenFailure DiagnoseOpenFailure(const QString &device, const QString &reason)
{
    return {OpenFailure::Kind::Unexplained, device, reason, {}, 0, {}, {}};
}

bool RemoveStaleLock(const QString &)
{
    return false;
}

} // namespace pelx
