// SPDX-License-Identifier: MIT
#pragma once

// What `pelx restore` checks in a parameter file besides what the parameter file reader checks,
// because a production line must not restore a file whose meaning is in doubt: a key given
// twice (JSON readers keep the last silently), a missing or textual format version, and a
// fraction where the board takes whole numbers.

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelx::cli {

// Removes a leading UTF-8 byte-order mark from `text`, then returns why the file cannot be
// restored, or empty when the parameter file reader may judge the rest. Text that is not a
// JSON object is left to that reader, which names the fault.
std::optional<QString> CheckParameterFileText(QByteArray &text);

} // namespace pelx::cli
