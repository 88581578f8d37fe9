// SPDX-License-Identifier: MIT
#pragma once

// The commands of `pelx`, one function each in cli/commands/, found through the command table
// (Commands() in commandline.h). Each carries its command out on the program's board and
// returns the exit status; the arguments have been counted and the ID checked before.

namespace pelx::cli {

class Program;

int RunRun(Program &program);
int RunStop(Program &program);
int RunForward(Program &program);
int RunReverse(Program &program);
int RunSwitch(Program &program); // led, oc1, oc2, oc3
int RunInputs(Program &program);
int RunDone(Program &program);
int RunRead(Program &program);
int RunSet(Program &program);
int RunBackup(Program &program);
int RunRestore(Program &program);
int RunScan(Program &program);
int RunReadId(Program &program);
int RunSetId(Program &program);

} // namespace pelx::cli
