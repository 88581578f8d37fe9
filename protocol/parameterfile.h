// SPDX-License-Identifier: MIT
#pragma once

// The parameter file: the board's motor parameters, modes and ID as one small JSON document,
// written by the window ("保存参数到文件…") and by `pelx backup`, read by both, so that a file
// saved at a desk restores on a production line and a board's backup loads into the window.
// Bytes in, bytes out: reading and writing the file itself is the caller's job.
//
//   {
//     "format": "pelx-parameters",
//     "version": 1,
//     "created": "2026-12-22T08:30:00.000Z",
//     "source": { "program": "pelx", "port": "/dev/ttyUSB0", "id": 1 },
//     "parameters": {
//       "subdivision": 8, "step_angle": 1.8, "distance": 1600, "direction": "forward",
//       "start_frequency": 50, "ramp": 20, "speed": 200,
//       "homing": 0, "run_mode": 0, "stop_mode": 1, "trigger_mode": 0, "id": 1
//     }
//   }
//
// All twelve parameters are required and no others are allowed, so that a file never restores
// half a board silently. "direction" is "forward" or "reverse"; every other value is a number.
// "created" and "source" only tell where the file came from and may be missing.

#include "parametertable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

namespace pelx {

// The first key, in file order, whose value the console's own senders would refuse: the same
// conversions and ranges as the buttons, found by building each row's command with
// ParameterFrame. Empty when every value can be sent.
std::optional<ParameterKey> FirstOutOfRange(const ParameterValues &values);

// The value of `key` as the file writes it: the decimal text of the number, or "forward" /
// "reverse" for the direction. pelx prints the values of a block the same way.
QString ValueText(const ParameterValues &values, ParameterKey key);

// Where a file came from; informational only.
struct ParameterFileSource
{
    QString program;       // "pelx-console" or "pelx"
    QString port;          // the device the values were read through, if any
    std::optional<int> id; // the board they were read from, if any
    QDateTime created;     // invalid when the file did not say
};

struct ParameterFile
{
    ParameterValues values;
    ParameterFileSource source;
};

// Why a file was not taken. The same faults and the same order for the window's loading and
// `pelx restore`: a file whose meaning is in doubt is refused, not guessed at.
struct ParameterFileError
{
    enum class Kind : std::uint8_t {
        TooLarge,         // more than kMaxParameterFileBytes
        NotJson,          // not a JSON object (`detail`: the parser's words, `offset` where; an
                          // offset of -1: the document is JSON but no object)
        DuplicateKey,     // `key` is given twice in one object (JSON readers keep the last)
        NotParameterFile, // no "format": "pelx-parameters"
        NoVersion,        // no format "version"
        VersionNotNumber, // the "version" is no number (`detail`: its JSON text, "\"1\"")
        OtherVersion,     // another format `version` (`detail`: its decimal text)
        MissingKey,       // `key` is missing from "parameters"
        UnknownKey,       // `key` is not a parameter
        WrongType,        // `key` holds the wrong kind of value
        NotWholeNumber,   // `key` holds a fraction where the board takes whole numbers
                          // (`detail`: the value's decimal text)
        IdentityId,       // "id" is 189 or 190 (IsIdentityCode; `detail`: the ID)
        OutOfRange,       // `key` holds a value its sender would refuse
    };
    Kind kind;
    QString key;     // the parameter concerned, where there is one
    int version = 0; // the file's version, for OtherVersion (-1 when it is no whole number)
    QString detail;
    qsizetype offset = -1; // NotJson: the byte where the parser stopped
};

// One English line that names what was wrong and why, for messages and logs.
QString Describe(const ParameterFileError &error);

inline constexpr int kParameterFileVersion = 1;
inline constexpr qsizetype kMaxParameterFileBytes = 64 * 1024; // bytes; larger input is refused
                                                               // before it is parsed

// Reads a parameter file, as the window loads it and `pelx restore` restores it; a leading UTF-8
// byte-order mark is skipped. Refused, in this order: too large, not a JSON object, a key given
// twice in one object, no parameter file, a missing, textual or other format version, a missing,
// unknown or wrongly typed parameter, then the values as ValuesProblem judges them. So a file
// that parses is one whose values can all be sent, and mean one thing. Never throws; any input
// gives a file or an error.
std::variant<ParameterFile, ParameterFileError> ParseParameterFile(QByteArrayView bytes);

// Why `values` cannot be held by a parameter file, in the order of the file's keys: a fraction
// where the board takes whole numbers (every key but the step angle, which travels in
// hundredths), an ID of 189 or 190, or a value its sender would refuse (FirstOutOfRange). Empty
// when a file may hold them. The window's saving asks it too, so that it never writes a file
// that it or `pelx restore` would refuse.
std::optional<ParameterFileError> ValuesProblem(const ParameterValues &values);

// The file for `file`, indented UTF-8 JSON ending in a line feed. The values are written as
// they are, without a range check (a board may report values its senders cannot send back);
// an invalid `created` is written as the current time.
QByteArray SerializeParameterFile(const ParameterFile &file);

} // namespace pelx
