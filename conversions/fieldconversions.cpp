// SPDX-License-Identifier: MIT
#include "fieldconversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pelx {

namespace {

// Beyond this the exponent only says "too large" or "too small": the digits of a text can move
// the value by no more than their count, so the cap is the text's length and this margin.
constexpr qint64 kExponentMargin = 100000; // far beyond a double's range of 10^±324

// Compares with ASCII 0-9 because QChar::isDigit also accepts other scripts' digits, which the
// later subtraction of u'0' and the cast to char could not handle.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of a digit in the given radix, or -1 when `c` is none.
int digitValue(QChar c, int radix)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    // An 8 in octal text gives v = 8, which is not below 8, so it counts as no digit and "&O18"
    // reads as 1.
    return v < radix ? v : -1;
}

// "&H1F" or "&O17": an unsigned integer in the radix; no digits read as 0.
double parseRadixInteger(QStringView text, qsizetype i, int radix)
{
    double value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == u' ')
            continue;
        const int d = digitValue(text[i], radix);
        if (d < 0)
            break;
        // Accumulates in a double, so long input loses precision instead of wrapping round. "1F"
        // goes 1, then 1 * 16 + 15 = 31.
        value = value * radix + d;
    }
    return value;
}

// What a decimal mantissa and exponent stand for when from_chars finds them out of range:
// infinity when the number is too large, zero when it is too small.
double outOfRangeValue(const std::string &mantissa, qint64 exponent)
{
    const auto point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    const auto firstWhole = whole.find_first_not_of('0');
    qint64 magnitude = 0;
    if (firstWhole != std::string::npos) {
        magnitude = static_cast<qint64>(whole.size() - firstWhole);
    } else if (point != std::string::npos) {
        const auto firstFraction = mantissa.find_first_not_of('0', point + 1);
        magnitude = -static_cast<qint64>(firstFraction - point - 1);
    }
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace

double ParseNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n'))
        ++i;

    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        if (kind == u'H')
            return parseRadixInteger(text, i + 2, 16);
        if (kind == u'O')
            return parseRadixInteger(text, i + 2, 8);
        return 0;
    }

    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == u' ')
            ++i;
    };

    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    std::string mantissa;
    bool seenPoint = false;
    bool seenDigit = false;
    for (skipBlanks(); i < text.size(); ++i, skipBlanks()) {
        if (isDigit(text[i])) {
            mantissa += static_cast<char>(text[i].unicode());
            seenDigit = true;
        } else if (text[i] == u'.' && !seenPoint) {
            mantissa += '.';
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0;

    qint64 exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        skipBlanks();
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const qint64 cap = text.size() + kExponentMargin;
        for (skipBlanks(); i < text.size() && isDigit(text[i]); ++i, skipBlanks())
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), cap);
        if (negativeExponent)
            exponent = -exponent;
    }

    const std::string number = mantissa + 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range)
        value = outOfRangeValue(mantissa, exponent);
    return negative ? -value : value;
}

std::optional<std::uint8_t> ToByte(double x)
{
    const double r = std::nearbyint(x);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // In the default rounding mode 255.5 becomes 256 and is refused, while -0.5 becomes -0 and
    // passes as 0.
    if (!(r >= 0 && r <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

std::optional<std::int16_t> ToInt16(double x)
{
    const double r = std::nearbyint(x);
    // The check must come before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (!(r >= -32768 && r <= 32767))
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::optional<std::uint8_t> ByteInRange(int value)
{
    if (value < 0 || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

double Floor(double x)
{
    return std::floor(x);
}

QString DecimalText(double x)
{
    if (x == 0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return QString::number(x);

    // Fifteen significant digits as d.dddddddddddddde±x, then written out without exponent.
    // Rounded to fifteen digits, the numbers from 1.797693134862315e308 up to the largest double
    // would read 1.79769313486232e308, which lies beyond every double and reads back as
    // infinity; they are written as the largest fifteen-digit number that reads back finite.
    // Everywhere else the rounded text lies within half a unit of its fifteenth digit, far
    // inside the range, and reads back finite (the smallest subnormal reads 4.94065645841247e-324).
    constexpr double kLargestText = 1.79769313486231e308;
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::min(std::fabs(x), kLargestText),
                                      std::chars_format::scientific, 14);
    const std::string sci(buf, result.ptr);
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const int exponent = std::stoi(sci.substr(e + 1));
    digits.erase(digits.find_last_not_of('0') + 1);

    const int before = exponent + 1; // digits in front of the point
    const int count = static_cast<int>(digits.size());
    std::string out = x < 0 ? "-" : "";
    if (before <= 0)
        out += "0." + std::string(static_cast<std::size_t>(-before), '0') + digits;
    else if (before >= count)
        out += digits + std::string(static_cast<std::size_t>(before - count), '0');
    else
        out += digits.substr(0, static_cast<std::size_t>(before)) + '.' +
               digits.substr(static_cast<std::size_t>(before));
    return QString::fromLatin1(out);
}

QString HexText(std::uint8_t b)
{
    return QString::number(b, 16).toUpper();
}

} // namespace pelx
