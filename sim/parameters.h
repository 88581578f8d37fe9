// SPDX-License-Identifier: MIT
#pragma once

// The board's stored parameters: the values the parameter and mode commands set, their factory
// defaults, the parameter block that answers ReadParameters, and the key=value text file that
// SaveParameters writes so that a restarted board keeps them.

#include "commandcodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelx::sim {

// Everything SaveParameters stores. The defaults are the board's factory settings; they match
// the start values of the console's fields, so a fresh board reads back what the window shows.
struct Parameters
{
    std::uint16_t subdivision = 8;     // microsteps per full step
    std::uint8_t angleCode = 180;      // step angle in hundredths of a degree (180 = 1.8)
    std::uint16_t startFrequency = 50; // Hz
    std::uint8_t direction = 1;        // 0 reverse, any other value forward
    std::uint16_t rampFrequency = 20;  // Hz
    std::uint16_t speed = 200;         // RPM
    std::uint32_t distance = 1600;     // pulses, 24 bits
    std::uint8_t homing = 0;           // 0 no homing at power-on, 1 homing
    std::uint8_t runMode = 0;          // 0..4 for run modes 1..5
    std::uint8_t stopMode = 1;         // 1 slow stop, 2 immediate stop
    std::uint8_t triggerMode = 0;      // 0 triggered, 1 jog
    std::uint8_t id = 1;               // device ID

    bool operator==(const Parameters &) const = default;
};

using code::kParameterBlockSize; // bytes of the ReadParameters answer

// The 37-byte answer to ReadParameters: FF EF, ID, channel 3, code 0F, then the fields at the
// offsets the console reads (low byte first), unused bytes 0, last byte the sum of bytes 0..35
// modulo 256.
QByteArray parameterBlock(const Parameters &p);

// The keys of the parameter file, in its order ("id", "subdivision", "angle_code", …).
QStringList parameterKeys();

// The parameters as key=value lines, one key per line, in a fixed order.
QByteArray parametersText(const Parameters &p);

// The result of reading a parameter file: the parameters, or why the file cannot be used.
struct LoadResult
{
    std::optional<Parameters> parameters;
    QString error;
};

// Reads parameters from text written by parametersText. Blank lines and lines starting with '#'
// are skipped; a key that is absent keeps its default. An unknown key, a line without '=', or a
// value that is not a decimal number within its field's range fails with a message naming the
// line.
LoadResult parseParameters(const QByteArray &text);

// Loads the parameter file at path. A file that does not exist gives the defaults (a board
// that has never saved); a file that cannot be read or parsed fails.
LoadResult loadParameters(const QString &path);

// Writes the parameters to path atomically (the old file stays whole until the new one is
// complete). Returns an empty string on success, else the reason.
QString saveParameters(const QString &path, const Parameters &p);

} // namespace pelx::sim
