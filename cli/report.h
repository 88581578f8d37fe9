// SPDX-License-Identifier: MIT
#pragma once

// How `pelx` reports what the board's operations returned, where several commands report the
// same kind of result: the parameters as lines and as JSON, an answer that is not interpreted,
// and what a set or restore sent and read back.

#include "board.h"

#include <QJsonObject>

namespace pelx::cli {

class Program;

// The parameters as the parameter file writes them: numbers, and the direction as a word.
QJsonObject ParametersJson(const ParameterValues &values);

// The parameter block as `key value` lines on stdout.
void PrintParameters(Program &program, const ParameterValues &values);

// A command whose answer is not interpreted: the answer in hex (and in the JSON), or the
// problem. Returns the exit status.
int ReportReply(Program &program, const QString &what, const ReplyResult &result);

// What a set or restore sent, read back and stored, into the JSON, and its problem reported.
// Returns the exit status.
int ReportChange(Program &program, const ChangeResult &result);

} // namespace pelx::cli
