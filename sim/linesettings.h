// SPDX-License-Identifier: MIT
#pragma once

// The line settings of the board's serial port, and what a receiver at other settings makes of
// what the board sends.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pelx::sim {

// How a serial port frames its bytes: the speed in bits per second, 5..8 data bits, the parity
// ('N' none, 'E' even, 'O' odd, 'M' mark, 'S' space) and 1 or 2 stop bits.
struct LineSettings
{
    unsigned baud = 9600;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;

    // "9600 8N1"
    QString text() const;
    bool operator==(const LineSettings &) const = default;
};

// The board's own: 9600 baud, 8 data bits, no parity, 1 stop bit.
inline constexpr LineSettings kBoardLine{};

// The settings the last client set on the pseudo-terminal whose descriptor is `fd` (its side
// or the board's own hold on the slave); kBoardLine when they cannot be read.
LineSettings ReadLineSettings(int fd);

// What a receiver at `receiver` reads from `sent`, sent back to back at the board's settings.
// It waits for a falling edge, checks its start bit in the middle, samples each bit in its
// middle at its own speed and then looks for the next falling edge after its stop bit; a
// character whose parity or stop bit is wrong is kept, as a receiver that does not check them
// does. A receiver checks one stop bit only, so the board's bytes read the same at 1 or 2;
// at any other speed, data bits or parity they read as something else, or as fewer or more
// bytes. `sent` is returned unchanged when the receiver reads as the board sends.
QByteArray ReadAsReceiver(const LineSettings &receiver, QByteArrayView sent);

// Whether a receiver at `receiver` reads the board's bytes as they were sent.
bool ReadsBoardLine(const LineSettings &receiver);

} // namespace pelx::sim
