// SPDX-License-Identifier: MIT
// Arbitrary bytes as a parameter file, as the window's "从文件载入参数…" and `pelx restore` read
// it. Any input gives a file or an error with a message; a file that is taken holds only values
// the senders accept, and writing it out and reading it back gives the same values.

#include "parameterfile.h"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto parsed = pelx::ParseParameterFile(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (const auto *error = std::get_if<pelx::ParameterFileError>(&parsed)) {
        check(!pelx::Describe(*error).isEmpty());
        return 0;
    }
    const auto &file = std::get<pelx::ParameterFile>(parsed);
    check(!pelx::FirstOutOfRange(file.values));
    const auto again = pelx::ParseParameterFile(pelx::SerializeParameterFile(file));
    const auto *back = std::get_if<pelx::ParameterFile>(&again);
    check(back && back->values == file.values);
    return 0;
}
