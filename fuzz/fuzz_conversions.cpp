// SPDX-License-Identifier: MIT
// Arbitrary text, read once as UTF-8 and once as UTF-16, through the conversions that every
// field goes through. Checks that a value that passes ToByte or ToInt16 lies in its range and
// reads back unchanged from its decimal text, and that the decimal text of any finite number
// reads back to within the 15 digits it keeps.

#include "fieldconversions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void convert(QStringView text)
{
    const double x = pelx::ParseNumber(text);
    check(!std::isnan(x));
    const QString decimal = pelx::DecimalText(x);
    if (std::isfinite(x)) {
        const double back = pelx::ParseNumber(decimal);
        check(std::fabs(back - x) <= std::fabs(x) * 1e-14);
    }
    if (const auto b = pelx::ToByte(x)) {
        check(std::fabs(*b - x) <= 0.5);
        check(pelx::ParseNumber(pelx::DecimalText(*b)) == *b);
    }
    if (const auto i = pelx::ToInt16(x)) {
        check(std::fabs(*i - x) <= 0.5);
        check(pelx::ParseNumber(pelx::DecimalText(*i)) == *i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    convert(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));

    std::vector<char16_t> utf16(size / 2);
    if (!utf16.empty())
        std::memcpy(utf16.data(), data, utf16.size() * sizeof(char16_t));
    convert(QStringView(utf16.data(), static_cast<qsizetype>(utf16.size())));
    return 0;
}
