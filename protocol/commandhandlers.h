// SPDX-License-Identifier: MIT
#pragma once

// The click handlers of the command buttons, free of widgets: the window gathers the texts of
// the fields a button reads and passes them in; the handler converts them in the button's own
// order, fills TxFrame (itself or through a Module1 sender) and sends it. The window applies its
// colours (Command8 and Command34 red, the input indicators white) only when the result says
// sent(); a refused action must change nothing on the window.
//
// Every handler returns the Module1 result: sent, or the refusal with the Field whose range
// stopped it, or PortClosed when the line did not take the frame. A refused action writes
// nothing to the line and runs no pause. The texts are only read during the call.

#include "module1.h"
#include "parametertable.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pelx {

// The four parameter buttons read their fields with ParseNumber and send the numbers through
// SendParameterCommand (parametertable.h), which holds the conversions and ranges.

// The requests that carry no field of their own, by what they ask the board, for the front ends
// that send them without a window (the command line, the Python module). The buttons' handlers
// below are these under the window's names.

// ReadParameters: FF AA, device ID, 03, 0F, 00 00 00 00; after the write and before the pause
// it calls `raiseThreshold`, which sets the port's receive threshold to the parameter block's
// size. A refused action does not call it.
SendResult SendReadParameters(Module1 &m, const std::function<void()> &raiseThreshold);

// QueryDone: FF AA, device ID, 03, 02, 00 00 00 00.
SendResult SendQueryDone(Module1 &m);

// SetId: FF AA BD, then the device ID field as the new ID, then five zero bytes; refuses as
// DeviceId, or as IdentityCode for a new ID of 189 or 190. Every board on the line takes it.
SendResult SendNewId(Module1 &m);

// ReadId: the constant FF AA BE 00 00 00 00 00 00 67, which every board answers. Reads no field,
// so only a closed port can refuse it.
SendResult SendReadId(Module1 &m);

// A board I/O function (LEDs, outputs OC1..OC3, the two input reads): SendIoCommand(5,
// function), `function` 0..9 as in code::kIo*.
SendResult SendIoFunction(Module1 &m, std::uint8_t function);

// Command16: SendParameterCommand(MotorSetup) with the subdivision from `text3` and the step
// angle from `text1`; refuses as Subdivision (checked first) or StepAngle.
SendResult Command16Click(Module1 &m, const QString &text3, const QString &text1);

// Command26: SetStartFrequency with the direction reverse when `combo5Text` equals
// `combo5Entry0` (the list's reverse entry) character for character, case included, forward
// otherwise, and the start frequency from `text10`; refuses as StartFrequency.
SendResult Command26Click(Module1 &m, const QString &combo5Text, const QString &combo5Entry0,
                          const QString &text10);

// Command15: SetSpeed with the speed from `text7` (its fraction kept) and the ramp from
// `text11`; refuses as Ramp (checked first) or Speed.
SendResult Command15Click(Module1 &m, const QString &text7, const QString &text11);

// Command8: SetDistance with the distance from `text6` (its fraction kept); refuses as Distance.
SendResult Command8Click(Module1 &m, const QString &text6);

// The four mode settings, each one button with its field.
enum class ModeSetting : std::uint8_t {
    Homing,      // Command27, SetHoming (0x0C on the motor channel), Text12
    RunMode,     // Command29, SetRunMode, Text13
    StopMode,    // Command28, SetStopMode, Text14
    TriggerMode, // Command30, SetTriggerMode, Text15
};

// A mode setting: SendParameterCommand(SetHoming … SetTriggerMode) with ParseNumber(fieldText):
// FF AA, device ID, 03, the code, ToByte(value), 00 00 00. The device ID is read before the
// value, so a bad ID refuses as DeviceId first; a value out of 0..255 refuses as the setting's
// Field. Values are not checked against the board's list of modes.
SendResult ModeClick(Module1 &m, ModeSetting setting, const QString &fieldText);

// Command34: SendSave.
SendResult Command34Click(Module1 &m);

// Command35: SendReadParameters.
SendResult Command35Click(Module1 &m, const std::function<void()> &raiseThreshold);

// Command32: SendQueryDone.
SendResult Command32Click(Module1 &m);

// Command24: SendNewId.
SendResult Command24Click(Module1 &m);

// Command25: SendReadId.
SendResult Command25Click(Module1 &m);

// The ten board I/O buttons: SendIoFunction.
SendResult IoButtonClick(Module1 &m, std::uint8_t function);

} // namespace pelx
