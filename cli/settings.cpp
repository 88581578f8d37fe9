// SPDX-License-Identifier: MIT
#include "settings.h"

#include "commandhandlers.h"
#include "fieldconversions.h"

namespace pelx {

namespace {

// Maps the parameters to the commands that carry them, and builds each command through the
// handlers used for a real send. SendSetting turns values into the texts the handlers take,
// SettingFrame runs it on a module that only stores the frame, and Differences compares such
// frames to tell whether two values are the same to the board. KeysOf is the table of which key
// belongs where, and SettingOf searches it backwards. A new setting needs an entry in AllSettings
// as well as its cases in the switches.
QString text(double value)
{
    return DecimalText(value);
}

// The texts the direction handler compares: any two distinct texts serve, the second being the
// list's reverse entry.
const QString kForward = QStringLiteral("forward");
const QString kReverse = QStringLiteral("reverse");

} // namespace

const std::array<Setting, 8> &AllSettings()
{
    // The size is fixed at 8: an entry left out would still compile, and the last place would hold
    // the zero enumerator, MotorSetup, a second time.
    static const std::array<Setting, 8> all{
        Setting::MotorSetup,  Setting::SetStartFrequency, Setting::SetSpeed,
        Setting::SetDistance, Setting::SetHoming,         Setting::SetRunMode,
        Setting::SetStopMode, Setting::SetTriggerMode,
    };
    return all;
}

QString SettingName(Setting s)
{
    switch (s) {
    case Setting::MotorSetup:
        return QStringLiteral("MotorSetup");
    case Setting::SetStartFrequency:
        return QStringLiteral("SetStartFrequency");
    case Setting::SetSpeed:
        return QStringLiteral("SetSpeed");
    case Setting::SetDistance:
        return QStringLiteral("SetDistance");
    case Setting::SetHoming:
        return QStringLiteral("SetHoming");
    case Setting::SetRunMode:
        return QStringLiteral("SetRunMode");
    case Setting::SetStopMode:
        return QStringLiteral("SetStopMode");
    case Setting::SetTriggerMode:
        return QStringLiteral("SetTriggerMode");
    }
    return {};
}

// No key stands under two settings, so the first match in SettingOf is the only one.
QList<ParameterKey> KeysOf(Setting s)
{
    using K = ParameterKey;
    switch (s) {
    case Setting::MotorSetup:
        return {K::Subdivision, K::StepAngle};
    case Setting::SetStartFrequency:
        return {K::Direction, K::StartFrequency};
    case Setting::SetSpeed:
        return {K::Speed, K::Ramp};
    case Setting::SetDistance:
        return {K::Distance};
    case Setting::SetHoming:
        return {K::Homing};
    case Setting::SetRunMode:
        return {K::RunMode};
    case Setting::SetStopMode:
        return {K::StopMode};
    case Setting::SetTriggerMode:
        return {K::TriggerMode};
    }
    return {};
}

std::optional<Setting> SettingOf(ParameterKey key)
{
    for (const Setting s : AllSettings())
        if (KeysOf(s).contains(key))
            return s;
    return std::nullopt;
}

Awaited AnswerOf(Setting s)
{
    return s == Setting::SetDistance ? Awaited::DistanceAck : Awaited::AnyReply;
}

// The values go in as text, so conversion and range checks stay with the handlers and a refusal
// comes back in the result.
SendResult SendSetting(Module1 &m, Setting s, const ParameterValues &v)
{
    switch (s) {
    case Setting::MotorSetup:
        return Command16Click(m, text(v.subdivision), text(v.stepAngle));
    case Setting::SetStartFrequency:
        // Reverse is recognised by equal texts: with forward false, "reverse" is passed twice.
        return Command26Click(m, v.forward ? kForward : kReverse, kReverse, text(v.startFrequency));
    case Setting::SetSpeed:
        return Command15Click(m, text(v.speed), text(v.ramp));
    case Setting::SetDistance:
        return Command8Click(m, text(v.distance));
    case Setting::SetHoming:
        return ModeClick(m, ModeSetting::Homing, text(v.homing));
    case Setting::SetRunMode:
        return ModeClick(m, ModeSetting::RunMode, text(v.runMode));
    case Setting::SetStopMode:
        return ModeClick(m, ModeSetting::StopMode, text(v.stopMode));
    case Setting::SetTriggerMode:
        return ModeClick(m, ModeSetting::TriggerMode, text(v.triggerMode));
    }
    Q_ASSERT(false);
    // Where Q_ASSERT is compiled out, a value outside the enum still ends as a refusal, so nothing
    // counts as sent.
    return SendResult::OutOfRange(Field::Channel);
}

std::optional<Frame> SettingFrame(Setting s, const ParameterValues &v)
{
    std::optional<Frame> written;
    // The output callback keeps the frame and returns no refusal, so the handler takes it as sent.
    // The ID is fixed at "1", so two frames of the same setting differ through their values and
    // not through the ID.
    Module1 dry({
        .output = [&](const Frame &f) -> std::optional<Refusal> {
            written = f;
            return std::nullopt;
        },
        .deviceIdText = [] { return QStringLiteral("1"); },
        .runPendingEvents = [] {},
    });
    if (!SendSetting(dry, s, v).sent())
        return std::nullopt;
    return written;
}

QList<ParameterKey> Differences(const ParameterValues &wanted, const ParameterValues &board)
{
    QList<ParameterKey> differ;
    for (const ParameterKey key : AllParameterKeys()) {
        const std::optional<Setting> s = SettingOf(key);
        if (!s)
            continue; // the ID
        // Only this key is taken from the board, so the frames differ exactly when it does; a
        // board value that could not be sent back differs from any value that can.
        ParameterValues mixed = wanted;
        // Speed and ramp share one frame: with all the board's values copied, a different ramp
        // alone would mark the speed as different too.
        SetValue(mixed, key, Value(board, key));
        const std::optional<Frame> expected = SettingFrame(*s, wanted);
        // If `wanted` could not be sent, a board value that is refused too would compare equal,
        // empty against empty, and the difference would go unseen.
        Q_ASSERT(expected);
        if (SettingFrame(*s, mixed) != expected)
            differ << key;
    }
    return differ;
}

} // namespace pelx
