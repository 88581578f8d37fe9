// SPDX-License-Identifier: MIT
// inputs: IN3, IN4, I1 and I2, each active or not.

#include "commands.h"
#include "program.h"

namespace pelx::cli {

// Reads the two input pairs, prints each input that arrived, and adds the states to the JSON
// result only when the whole read succeeded.
int RunInputs(Program &program)
{
    if (const int s = program.openPort())
        return s;
    const InputsResult r = program.board().readInputs();
    const std::pair<const char *, bool> inputs[] = {
        {"in3", r.inputs.in3}, {"in4", r.inputs.in4}, {"i1", r.inputs.i1}, {"i2", r.inputs.i2}};
    QJsonObject states;
    // Each pair covers two entries of the array, whose order must therefore follow the reading:
    // pairsRead 1 prints IN3 and IN4, even though the check below then reports the failure.
    for (int k = 0; k < 2 * r.pairsRead; ++k) {
        const QString name = QString::fromLatin1(inputs[k].first);
        states.insert(name, inputs[k].second);
        program.data(QStringLiteral("%1 %2").arg(name.toUpper(),
                                                 inputs[k].second ? QStringLiteral("active")
                                                                  : QStringLiteral("not active")));
    }
    if (const int s = program.check(r.problem))
        return s;
    program.json().insert(u"inputs", states);
    return kExitDone;
}

} // namespace pelx::cli
