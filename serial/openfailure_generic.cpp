// SPDX-License-Identifier: MIT
// Why an open failed, where the system tells no more than its own reason (on Windows the line
// words its reasons itself).
#include "connect.h"

namespace pelx {

QString ExplainOpenFailure(const QString &, const QString &reason)
{
    return reason;
}

} // namespace pelx
