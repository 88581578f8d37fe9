// SPDX-License-Identifier: MIT
#pragma once

// The parameter file that a restore sends, read as `pelx restore` and a Python Board's
// restore() read it: a regular file (or standard input), read to its end, refused when a read
// fails or when it changed while it was read, then checked by the parameter file's own rules.

#include "parametertable.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace pelx {

// What the path "-" stands for.
enum class Dash : std::uint8_t {
    File,          // a file named "-"
    StandardInput, // the program's standard input, read to its end (pelx restore -)
};

// The values of the parameter file at `path`, or one English line that says why they are not
// sent, ending in `nothingSent` ("nothing sent", "nothing sent to ID 3"): the path is not a
// regular file or cannot be opened, a read failed, the file changed while it was read, or
// ParseParameterFile refuses its bytes (a file over kMaxParameterFileBytes among them).
std::variant<ParameterValues, QString>
ReadRestoreFile(const QString &path, const QString &nothingSent, Dash dash = Dash::File);

} // namespace pelx
