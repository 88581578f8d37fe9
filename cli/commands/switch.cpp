// SPDX-License-Identifier: MIT
// led, oc1, oc2, oc3 on|off: the board's LEDs and open-collector outputs.

#include "commands.h"
#include "program.h"
#include "report.h"

namespace pelx::cli {

int RunSwitch(Program &program)
{
    const Invocation &inv = program.invocation();
    if (inv.arguments.size() != 1 ||
        (inv.arguments[0] != QLatin1String("on") && inv.arguments[0] != QLatin1String("off")))
        return program.fail(kExitUsage, QStringLiteral("%1 takes on or off").arg(inv.command));
    const bool on = inv.arguments[0] == QLatin1String("on");
    // led, or oc1..oc3 as the command table lists them.
    const Output output = inv.command == QLatin1String("led")
                              ? Output::Led
                              : static_cast<Output>(inv.command.mid(2).toInt());
    if (const int s = program.openPort())
        return s;
    return ReportReply(program, QStringLiteral("%1 %2").arg(inv.command.toUpper(), inv.arguments[0]),
                       program.board().setOutput(output, on));
}

} // namespace pelx::cli
