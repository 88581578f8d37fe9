// SPDX-License-Identifier: MIT
#pragma once

// The table values that the quiet-time tests share: a device's kind as a column, and the
// stand-ins for a latency timer that was not read and an override that is not set.

#include "quiettime.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(pelx::DeviceKind)

namespace pelx::quiettable {

constexpr int kNoLatency = -1; // no latency timer was read
inline const QString kUnset = QStringLiteral("<unset>"); // PELX_QUIET_MS is not set

} // namespace pelx::quiettable
