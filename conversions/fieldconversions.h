// SPDX-License-Identifier: MIT
#pragma once

// The conversions between the window's text fields and the numbers that go into frames.
// Pure functions: no widgets, no state, no exceptions. A conversion that fails its range
// returns an empty optional, so that the caller can stop before any byte is written.

#include <QString>

#include <cstdint>
#include <optional>

namespace pelx {

// The number at the start of `text`. Lenient, so that anything typed into a field reads as a
// number and the range check of the command decides: leading blanks, tabs and line feeds are
// skipped; then an optional sign, digits, an optional decimal point (always a point, whatever
// the locale) with more digits, and an optional exponent (E or e) are read; blanks inside the
// number are ignored. "&H" or "&O" (either case)
// reads a hexadecimal or octal integer. Reading stops at the first character that does not fit;
// text with no number reads as 0. Exponents beyond the range of a double give ±infinity or 0.
double ParseNumber(QStringView text);

// x rounded to the nearest integer, halves to the even neighbour; empty unless 0..255.
std::optional<std::uint8_t> ToByte(double x);

// x rounded like ToByte; empty unless -32768..32767.
std::optional<std::int16_t> ToInt16(double x);

// An integer that goes into a frame byte unchanged; empty unless 0..255.
std::optional<std::uint8_t> ByteInRange(int value);

// The largest integer not above x.
double Floor(double x);

// x in plain decimal with a point, up to 15 significant digits, no group separators, no
// trailing fractional zeros and a 0 before the point below 1: 1.8, 180, 0.5, -2.25.
QString DecimalText(double x);

// A byte in upper-case hexadecimal without leading zeros: 0x0F is "F", 0x00 is "0".
QString HexText(std::uint8_t b);

} // namespace pelx
