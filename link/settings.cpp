// SPDX-License-Identifier: MIT
#include "settings.h"

namespace pelx {

const std::array<ParameterCommand, 8> &AllSettings()
{
    // The enumeration lists the commands in the order a restore sends them, SetId last.
    static const std::array<ParameterCommand, 8> all = [] {
        std::array<ParameterCommand, 8> commands{};
        for (std::size_t i = 0; i < commands.size(); ++i)
            commands[i] = static_cast<ParameterCommand>(i);
        return commands;
    }();
    static_assert(static_cast<std::size_t>(ParameterCommand::SetId) == 8);
    return all;
}

QString SettingName(ParameterCommand c)
{
    using C = ParameterCommand;
    switch (c) {
    case C::MotorSetup:
        return QStringLiteral("MotorSetup");
    case C::SetStartFrequency:
        return QStringLiteral("SetStartFrequency");
    case C::SetSpeed:
        return QStringLiteral("SetSpeed");
    case C::SetDistance:
        return QStringLiteral("SetDistance");
    case C::SetHoming:
        return QStringLiteral("SetHoming");
    case C::SetRunMode:
        return QStringLiteral("SetRunMode");
    case C::SetStopMode:
        return QStringLiteral("SetStopMode");
    case C::SetTriggerMode:
        return QStringLiteral("SetTriggerMode");
    case C::SetId:
        return QStringLiteral("SetId");
    }
    return {};
}

std::optional<Frame> SettingFrame(ParameterCommand c, const ParameterValues &v)
{
    const std::variant<Frame, Field> frame = ParameterFrame(c, v);
    if (const Frame *f = std::get_if<Frame>(&frame))
        return *f;
    return std::nullopt;
}

QList<ParameterKey> Differences(const ParameterValues &wanted, const ParameterValues &board)
{
    QList<ParameterKey> differ;
    for (const ParameterRow &row : kParameterTable) {
        if (row.command == ParameterCommand::SetId)
            continue; // the ID is the board's address, not a setting to compare
        // Only this key is taken from the board, so the frames differ exactly when it does; a
        // board value that could not be sent back differs from any value that can.
        ParameterValues mixed = wanted;
        SetValue(mixed, row.key, Value(board, row.key));
        const std::optional<Frame> expected = SettingFrame(row.command, wanted);
        Q_ASSERT(expected);
        if (SettingFrame(row.command, mixed) != expected)
            differ << row.key;
    }
    return differ;
}

} // namespace pelx
