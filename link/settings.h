// SPDX-License-Identifier: MIT
#pragma once

// The eight commands that carry the board's parameters and modes, as `pelx set` and `pelx
// restore` send them: the commands of the parameter table, sent typed through
// SendParameterCommand, so that `pelx` sends exactly the frames the buttons send, with the same
// conversions and ranges.

#include "module1.h"
#include "parameterfile.h"
#include "parametertable.h"
#include "requestlink.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace pelx {

// The name the command line has used for a parameter command; the same enumeration.
using Setting = ParameterCommand;

// Every setting, in the order they are sent: the parameter commands but SetId, which changes
// the board's ID and is no setting.
const std::array<ParameterCommand, 8> &AllSettings();
// The command's name: "MotorSetup", "SetSpeed", …
QString SettingName(ParameterCommand command);

// SendParameterCommand, under the name the command line has used.
inline SendResult SendSetting(Module1 &module, ParameterCommand command,
                              const ParameterValues &values)
{
    return SendParameterCommand(module, command, values);
}

// The frame `command` would send for `values` to the board 1; empty when a value would be
// refused.
std::optional<Frame> SettingFrame(ParameterCommand command, const ParameterValues &values);

// The parameters other than the ID whose value `board` holds differently from `wanted`, as the
// board stores them: two values differ when they would not send the same frame (so 1600.4
// sent and 1600 read back agree). `wanted` must be a set of values that can all be sent.
QList<ParameterKey> Differences(const ParameterValues &wanted, const ParameterValues &board);

} // namespace pelx
