// SPDX-License-Identifier: MIT
#pragma once

// The board's twelve parameters, one row each: the key of the parameter file, the Field a
// refusal names, the window control that shows it, where the parameter block holds it, its
// scale, the values its sender accepts and the command that carries it. Everything else that
// needs a parameter looks it up here: the parameter file, the window's hints and field map, the
// command line's messages.
//
// The values travel typed: SendParameterCommand fills a command's frame from a set of values
// through the Module1 senders, with the conversions of the buttons (the click handlers are thin
// text adapters over it), so a value is never written as text and parsed again.

#include "module1.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace pelx {

// The values of the parameter and mode fields, as numbers. The defaults are the window's
// start values.
struct ParameterValues
{
    double subdivision = 8;     // Text3
    double stepAngle = 1.8;     // Text1, degrees
    double distance = 1600;     // Text6, pulses
    bool forward = true;        // Combo5: forward ("正向") or reverse ("反向")
    double startFrequency = 50; // Text10
    double ramp = 20;           // Text11, Hz
    double speed = 200;         // Text7, RPM
    double homing = 0;          // Text12
    double runMode = 0;         // Text13
    double stopMode = 1;        // Text14
    double triggerMode = 0;     // Text15
    double deviceId = 1;        // Text9

    friend bool operator==(const ParameterValues &, const ParameterValues &) = default;
};

// The parameters, in the order of the file and of the table below.
enum class ParameterKey : std::uint8_t {
    Subdivision,
    StepAngle,
    Distance,
    Direction,
    StartFrequency,
    Ramp,
    Speed,
    Homing,
    RunMode,
    StopMode,
    TriggerMode,
    DeviceId,
};

// The commands that carry the parameters to the board: the eight settings, in the order a
// restore sends them, and SetId, which sends the ID field as the board's new ID.
enum class ParameterCommand : std::uint8_t {
    MotorSetup,        // Command16: subdivision, step angle
    SetStartFrequency, // Command26: direction, start frequency
    SetSpeed,          // Command15: speed, ramp
    SetDistance,       // Command8: distance
    SetHoming,         // Command27
    SetRunMode,        // Command29
    SetStopMode,       // Command28
    SetTriggerMode,    // Command30
    SetId,             // Command24
};

// One parameter.
struct ParameterRow
{
    ParameterKey key;
    std::string_view name;           // the key in the parameter file
    Field field;                     // the Field a refusal names
    std::string_view control;        // the window's control (its objectName) that shows the value
    double ParameterValues::*member; // null for the direction, which is ParameterValues::forward
    int blockOffset; // first byte in the parameter block (the answer to ReadParameters)
    int blockWidth;  // bytes, unsigned, low byte first
    int scale;       // the block and the frame hold the value times this (the step angle
                     // travels in hundredths); 1 for the others
    double min;      // the values the sender accepts, in the field's units: min to max in
    double max;      // steps of 1 / scale (the direction: 0 reverse, 1 forward)
    ParameterCommand command;
    // The sender keeps the value's fraction and settles it in the low byte alone (the speed, the
    // distance), so a remainder of 255.5 or more over a multiple of 256 refuses rather than
    // carrying into the next byte.
    bool lowByteFraction;
    int frameOffset; // first byte in the command's frame, blockWidth bytes, times scale
    // Its names: what the operator reads (the window's hints, the trace, the screen-reader
    // names; translated in the context "Hints"), what the command line says, and the unit
    // its values are in (empty for a count or a code).
    std::string_view caption;
    std::string_view english;
    std::string_view unit;
    // The window's labels (objectNames): the one whose caption names the field, the one that
    // gives its unit, and the legend of its values; empty where there is none.
    std::string_view label;
    std::string_view unitLabel;
    std::string_view legend;
};

inline constexpr std::array<ParameterRow, 12> kParameterTable{{
    // clang-format off
    // key                       name               field                  control   member                       block offset, width, scale, min, max, command, low-byte fraction
    //   frame offset, caption, English, unit, label, unit label, legend
    {ParameterKey::Subdivision,    "subdivision",     Field::Subdivision,    "Text3",  &ParameterValues::subdivision,     7,  2, 1,   0, 32767,    ParameterCommand::MotorSetup,       false,
        5, QT_TRANSLATE_NOOP("Hints", "细分数"),         "subdivision",     "",    "Label7",  "",        ""},
    {ParameterKey::StepAngle,      "step_angle",      Field::StepAngle,      "Text1",  &ParameterValues::stepAngle,       9,  1, 100, 0, 2.55,     ParameterCommand::MotorSetup,       false,
        7, QT_TRANSLATE_NOOP("Hints", "步进角"),         "step angle",      "",    "Label1",  "",        ""},
    {ParameterKey::Distance,       "distance",        Field::Distance,       "Text6",  &ParameterValues::distance,       14,  3, 1,   0, 16777215, ParameterCommand::SetDistance,      true,
        5, QT_TRANSLATE_NOOP("Hints", "运行距离"),       "distance",        "",    "Label8",  "",        ""},
    {ParameterKey::Direction,      "direction",       Field::Direction,      "Combo5", nullptr,                          18,  1, 1,   0, 1,        ParameterCommand::SetStartFrequency, false,
        5, QT_TRANSLATE_NOOP("Hints", "运行方向"),       "direction",       "",    "Label18", "",        ""},
    {ParameterKey::StartFrequency, "start_frequency", Field::StartFrequency, "Text10", &ParameterValues::startFrequency, 19,  2, 1,   0, 32767,    ParameterCommand::SetStartFrequency, false,
        6, QT_TRANSLATE_NOOP("Hints", "启动频率"),       "start frequency", "",    "Label17", "",        ""},
    {ParameterKey::Ramp,           "ramp",            Field::Ramp,           "Text11", &ParameterValues::ramp,           21,  2, 1,   0, 32767,    ParameterCommand::SetSpeed,         false,
        5, QT_TRANSLATE_NOOP("Hints", "加减频率"),       "ramp",            "Hz",  "Label5",  "Label20", ""},
    {ParameterKey::Speed,          "speed",           Field::Speed,          "Text7",  &ParameterValues::speed,          23,  2, 1,   0, 32767,    ParameterCommand::SetSpeed,         true,
        7, QT_TRANSLATE_NOOP("Hints", "运行速度"),       "speed",           "RPM", "Label19", "Label21", ""},
    {ParameterKey::Homing,         "homing",          Field::Homing,         "Text12", &ParameterValues::homing,         29,  1, 1,   0, 255,      ParameterCommand::SetHoming,        false,
        5, QT_TRANSLATE_NOOP("Hints", "上电回零设定值"), "power-on homing", "",    "",        "",        "Label22"},
    {ParameterKey::RunMode,        "run_mode",        Field::RunMode,        "Text13", &ParameterValues::runMode,        27,  1, 1,   0, 255,      ParameterCommand::SetRunMode,       false,
        5, QT_TRANSLATE_NOOP("Hints", "运行模式设定值"), "run mode",        "",    "",        "",        "Label25"},
    {ParameterKey::StopMode,       "stop_mode",       Field::StopMode,       "Text14", &ParameterValues::stopMode,       28,  1, 1,   0, 255,      ParameterCommand::SetStopMode,      false,
        5, QT_TRANSLATE_NOOP("Hints", "停止模式设定值"), "stop mode",       "",    "",        "",        "Label23"},
    {ParameterKey::TriggerMode,    "trigger_mode",    Field::TriggerMode,    "Text15", &ParameterValues::triggerMode,    30,  1, 1,   0, 255,      ParameterCommand::SetTriggerMode,   false,
        5, QT_TRANSLATE_NOOP("Hints", "模式5设定值"),    "trigger mode",    "",    "",        "",        "Label24"},
    {ParameterKey::DeviceId,       "id",              Field::DeviceId,       "Text9",  &ParameterValues::deviceId,       31,  1, 1,   0, 255,      ParameterCommand::SetId,            false,
        3, QT_TRANSLATE_NOOP("Hints", "设备ID号"),       "ID",              "",    "Label16", "",        ""},
    // clang-format on
}};

// The row of `key`.
constexpr const ParameterRow &Row(ParameterKey key)
{
    return kParameterTable[static_cast<std::size_t>(key)];
}
// The row whose refusal names `field`; null for the fields that are no parameter (the channel,
// the board I/O bytes).
constexpr const ParameterRow *RowOf(Field field)
{
    for (const ParameterRow &row : kParameterTable)
        if (row.field == field)
            return &row;
    return nullptr;
}

// Every key, in the order of the file.
const std::array<ParameterKey, 12> &AllParameterKeys();
// The key's name in the file: "subdivision", "step_angle", … "id".
QString KeyName(ParameterKey key);
// The key of a name in the file; empty for any other text.
std::optional<ParameterKey> KeyFromName(QStringView name);
// The value of `key`; the direction reads 1 for forward and 0 for reverse.
double Value(const ParameterValues &values, ParameterKey key);
// Sets the value of `key`; for the direction any non-zero value means forward.
void SetValue(ParameterValues &values, ParameterKey key, double value);
// The field that a refusal names for `key` (Field::DeviceId for the ID).
Field FieldOf(ParameterKey key);

// Whether the sender of `row` takes `value`: the value rounded to a step of 1 / scale (a half
// to the even neighbour) lies within min..max; for a row whose low byte settles the fraction
// (lowByteFraction), the multiple of 256 below the value lies within min..max and the remainder
// rounds to at most 255. The one range check of every parameter, which SendParameterCommand
// applies before it converts.
bool Accepts(const ParameterRow &row, double value);

// Sends `command` with its parameters from `values`, each checked with Accepts and then
// converted as its button converts it:
//   MotorSetup         SendMotorSetup(3, ToInt16(subdivision), ToInt16(step angle x 100))
//   SetStartFrequency  SendStartFrequency(3, forward ? 1 : 0, ToInt16(start frequency))
//   SetSpeed           SendSpeed(3, speed, ToInt16(ramp))
//   SetDistance        SendDistance(3, distance)
//   SetHoming … SetTriggerMode   FF AA, the device ID, 03, the code, ToByte(value), 00 00 00;
//                      the device ID is read before the value
//   SetId              FF AA BD, ToByte(ID), then five zero bytes; 189 and 190 refuse as
//                      IdentityCode
// A value out of range refuses with its Field and writes nothing, as the buttons do.
SendResult SendParameterCommand(Module1 &module, ParameterCommand command,
                                const ParameterValues &values);

// The frame SendParameterCommand would send for `values` to the board `address`, or the Field
// that refused. Sends nothing.
std::variant<Frame, Field> ParameterFrame(ParameterCommand command, const ParameterValues &values,
                                          std::uint8_t address = 1);

} // namespace pelx
