// SPDX-License-Identifier: MIT
#pragma once

// The eight commands that carry the board's parameters and modes, each built by the window's own
// command handler from a set of parameter values, so that `pelx` sends exactly the frames the
// buttons send, with the same conversions and ranges.

#include "module1.h"
#include "parameterfile.h"
#include "requestlink.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace pelx {

enum class Setting : std::uint8_t {
    MotorSetup,        // subdivision, step angle
    SetStartFrequency, // direction, start frequency
    SetSpeed,          // speed, ramp
    SetDistance,       // distance
    SetHoming,
    SetRunMode,
    SetStopMode,
    SetTriggerMode,
};

// Every setting, in the order they are sent.
const std::array<Setting, 8> &AllSettings();
// The command's name: "MotorSetup", "SetSpeed", …
QString SettingName(Setting setting);
// The parameters the command carries.
QList<ParameterKey> KeysOf(Setting setting);
// The setting that carries `key`; empty for the ID, which only SetId changes.
std::optional<Setting> SettingOf(ParameterKey key);
// The answer to wait for after sending it.
Awaited AnswerOf(Setting setting);

// Sends `setting` with its values from `values` through its command handler.
SendResult SendSetting(Module1 &module, Setting setting, const ParameterValues &values);

// The frame `setting` would send for `values`, built on a line that sends nothing; empty when a
// value would be refused.
std::optional<Frame> SettingFrame(Setting setting, const ParameterValues &values);

// The parameters other than the ID whose value `board` holds differently from `wanted`, as the
// board stores them: two values differ when they would not send the same frame (so 1600.4
// sent and 1600 read back agree). `wanted` must be a set of values that can all be sent.
QList<ParameterKey> Differences(const ParameterValues &wanted, const ParameterValues &board);

} // namespace pelx
