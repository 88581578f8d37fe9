// SPDX-License-Identifier: MIT
#pragma once

// The rules by which both front ends, pelx and the Python module, check what they are given
// before anything is sent: the port text, the addressed ID and a new one, the wait for each
// answer and the further tries, the IDs a scan asks, and set's keys and values. Each refusal is a Refused
// Problem: one line in pelx's words, naming pelx's options ("--timeout", "set-id"), for which
// the Python module puts its arguments' names. Nothing has been sent when one is refused.

#include "parametertable.h"
#include "problem.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace pelx {

class MSComm;
struct ConnectResult;

inline constexpr int kLastId = 255;         // the IDs are one byte: 0 to this
inline constexpr int kMaxTimeoutMs = 60000; // milliseconds: the longest wait for an answer
inline constexpr int kMaxRetries = 10;      // further tries of one request, at most
inline constexpr int kDefaultRetries = 2;   // ... when none are given

// A value that passed its check, or the refusal that says why it did not.
template <class T> using Checked = std::variant<T, Problem>;

// A number typed on the command line or held in a file: plain decimal digits with an optional
// sign and decimal point. Empty for anything else ("nan", "inf", "0x05", "1e3", "12abc", "").
std::optional<double> PlainNumber(const QString &text);

// Why `text` cannot be a whole number from `low` to `high`, or empty when it is one; `value`
// then holds it. "'x' is not a number", "'1.5' must be a whole number", "256 is out of range
// (0 to 255)".
std::optional<QString> WholeNumberProblem(const QString &text, int low, int high, int *value);

// The port text a front end was given (--port), or PELX_PORT in its place: refused when both
// are empty.
std::optional<Problem> CheckPortGiven(const QString &port);
// Whether the port text `text` can name a port under the environment `env`, as the text alone
// tells before any open is tried (CheckPortText): a number out of range is refused, a device
// that is not there is a port problem (PortFailed).
std::optional<Problem> CheckPortName(const QString &text, const QProcessEnvironment &env);
// Why Connect with the port text `text` left the port closed (PortFailed: the system's reason
// with the advice for it), or empty when the port is open.
std::optional<Problem> ConnectProblem(const ConnectResult &result, const QString &text);

// The addressed board's ID, as typed (--id): a whole number 0 to 255 but 189 and 190, which
// every board on the line would obey.
Checked<int> CheckAddress(const QString &text);
// The new ID that set-id gives the board, by the same rule.
Checked<int> CheckNewId(const QString &text);
// The wait for each answer (--timeout): 1 to kMaxTimeoutMs milliseconds.
Checked<std::chrono::milliseconds> CheckTimeout(const QString &text);
// The further tries of a request (--retries): 0 to kMaxRetries.
Checked<int> CheckRetries(const QString &text);

// Whether `timeout` lets the answers of `command` through on `comm`'s open port: an answer is
// handed over once it has crossed the line (the frame and the answer, the parameter block with
// `readsBlock`, at 9600 baud) and the line has then been quiet for the port's quiet time, so a
// shorter wait would cut every answer and call it missing. The refusal names the minimum.
std::optional<Problem> CheckTimeoutFor(std::chrono::milliseconds timeout, const QString &command,
                                       bool readsBlock, const MSComm &comm);

// The IDs a scan asks, of those `asked`, in their order: each 0 to 255, and without 189 and
// 190, which cannot be addressed (left out); refused when one is out of range or none is left.
Checked<QList<int>> CheckScanIds(const QList<int> &asked);

// The values set sends, by key.
using GivenSettings = QList<std::pair<ParameterKey, double>>;
// One value given to set: a number, or text (a number as typed, or the direction's word).
using GivenValue = std::variant<double, QString>;

// The value `value` given for the key `name`, as set takes it after the values `earlier`: a
// key of the parameter file but the ID (which set-id changes), given once; the direction by its
// word, forward or reverse; every other value a finite number, whole but for the step angle.
// The range is CheckSettings's.
Checked<std::pair<ParameterKey, double>> CheckSetting(const QString &name, const GivenValue &value,
                                                      const GivenSettings &earlier);

// How a refusal of a value out of range reads: the key and its range, or the value given too.
enum class RangeWords : std::uint8_t { KeyAndRange, WithValue };

// Why the values `given` for set cannot be sent, before anything is: the ID, or the first value
// out of its range in the order the buttons check them. Empty when they can.
std::optional<Problem> CheckSettings(const GivenSettings &given,
                                     RangeWords words = RangeWords::KeyAndRange);

// A value that the board gets other than it was given.
struct RoundedValue
{
    ParameterKey key = ParameterKey::StepAngle;
    double given = 0;
    double sent = 0;
};
// The step angle of `given`, when it travels other than given: in hundredths of a degree,
// rounded as the window rounds it. `given` must pass CheckSettings.
std::optional<RoundedValue> RoundedStepAngle(const GivenSettings &given);
// "step_angle 1.234 is sent as 1.23 (hundredths of a degree)".
QString RoundedText(const RoundedValue &rounded);

} // namespace pelx
