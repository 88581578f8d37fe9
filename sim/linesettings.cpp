// SPDX-License-Identifier: MIT
#include "linesettings.h"

// The kernel's own termios2, for the speed in bits per second whatever way it was set; glibc's
// <termios.h> declares another struct termios, so it is not included here.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <optional>

namespace pelx::sim {

QString LineSettings::text() const
{
    return QStringLiteral("%1 %2%3%4")
        .arg(baud)
        .arg(dataBits)
        .arg(QChar::fromLatin1(parity))
        .arg(stopBits);
}

LineSettings ReadLineSettings(int fd)
{
    struct termios2 t
    {
    };
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return kBoardLine;
    LineSettings s;
    // What a client reads at is its input speed; 0 there means "as the output".
    s.baud = t.c_ispeed != 0 ? t.c_ispeed : t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    if (!(t.c_cflag & PARENB))
        s.parity = 'N';
    else if (t.c_cflag & CMSPAR)
        s.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        s.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

bool ReadsBoardLine(const LineSettings &receiver)
{
    return receiver.baud == kBoardLine.baud && receiver.dataBits == kBoardLine.dataBits &&
           receiver.parity == kBoardLine.parity;
}

namespace {

// The line as the board drives it, in time units of 1 / (board baud × receiver baud) seconds,
// so that the bit edges of both sides fall on whole units: a board bit lasts `receiver baud`
// units, a receiver bit `board baud` units.
class SentLine
{
public:
    SentLine(QByteArrayView bytes, std::uint64_t boardBit) : m_bytes(bytes), m_boardBit(boardBit) {}

    // The level at time t: each byte is a start bit (0), its 8 data bits low first and a stop
    // bit (1); before and after, the idle line (1).
    int level(std::uint64_t t) const
    {
        const std::uint64_t bit = t / m_boardBit;
        if (bit >= bits())
            return 1;
        const std::uint64_t inByte = bit % 10;
        if (inByte == 0)
            return 0;
        if (inByte == 9)
            return 1;
        const auto byte = static_cast<std::uint8_t>(m_bytes[static_cast<qsizetype>(bit / 10)]);
        return (byte >> (inByte - 1)) & 1;
    }

    // The first time after `after` at which the line falls from 1 to 0; none past the end.
    std::optional<std::uint64_t> fallAfter(std::uint64_t after) const
    {
        for (std::uint64_t bit = after / m_boardBit + 1; bit < bits(); ++bit)
            if (level(bit * m_boardBit) == 0 && level((bit - 1) * m_boardBit) == 1)
                return bit * m_boardBit;
        return std::nullopt;
    }

    std::uint64_t bits() const { return static_cast<std::uint64_t>(m_bytes.size()) * 10; }

private:
    QByteArrayView m_bytes;
    std::uint64_t m_boardBit;
};

} // namespace

QByteArray ReadAsReceiver(const LineSettings &receiver, QByteArrayView sent)
{
    if (ReadsBoardLine(receiver) || sent.isEmpty() || receiver.baud == 0)
        return sent.toByteArray();
    const SentLine line(sent, receiver.baud);
    const std::uint64_t bit = kBoardLine.baud; // one receiver bit, in the line's units
    const std::uint64_t half = bit / 2;
    const int parityBits = receiver.parity == 'N' ? 0 : 1;

    QByteArray read;
    // The line is idle before the first start bit, so the first fall is at 0.
    std::optional<std::uint64_t> fall = 0;
    while (fall) {
        const std::uint64_t start = *fall;
        if (line.level(start + half) != 0) { // a glitch, not a start bit
            fall = line.fallAfter(start);
            continue;
        }
        std::uint8_t byte = 0;
        for (int i = 0; i < receiver.dataBits; ++i)
            byte |= static_cast<std::uint8_t>(
                line.level(start + static_cast<std::uint64_t>(1 + i) * bit + half) << i);
        read.append(static_cast<char>(byte));
        const std::uint64_t stopSample =
            start + static_cast<std::uint64_t>(1 + receiver.dataBits + parityBits) * bit + half;
        fall = line.fallAfter(stopSample);
    }
    return read;
}

} // namespace pelx::sim
