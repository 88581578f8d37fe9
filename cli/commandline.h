// SPDX-License-Identifier: MIT
#pragma once

// The command line of `pelx`: its commands with their help, and the reading of the arguments
// into one invocation. Nothing here touches the port.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pelx::cli {

// Exit statuses.
inline constexpr int kExitDone = 0;  // done and verified
inline constexpr int kExitBoard = 1; // no answer in time, a wrong answer, or a read-back differs
inline constexpr int kExitUsage = 2; // usage error or value out of range: nothing sent
inline constexpr int kExitPort = 3;  // the port could not be opened

struct CommandInfo
{
    const char *name;
    const char *arguments; // "on|off", "KEY=VALUE...", "" for none
    const char *summary;   // one line for the list of commands
    const char *details;   // the text of `pelx COMMAND --help`
    const char *options;   // the command's own options, space-separated ("save with-id")
};

// Every command, in the order the help lists them.
const QList<CommandInfo> &Commands();
const CommandInfo *FindCommand(const QString &name);

// What the user asked for.
struct Invocation
{
    QString command;                      // empty with --help or --version alone
    QStringList arguments;                // the command's own arguments
    QString port;                         // --port, as typed
    QString idText = QStringLiteral("1"); // --id, as typed
    std::chrono::milliseconds timeout{0}; // --timeout, or the default
    bool json = false;
    bool trace = false;
    bool save = false;   // set, restore
    bool withId = false; // restore
    bool force = false;  // set-id
    QString ids;         // scan --ids
    bool help = false;
    bool version = false;
};

// The default answer timeout: the line time of a frame and of the longest answer (the parameter
// block) at 9600 baud, plus 150 ms for the board and the system.
std::chrono::milliseconds DefaultTimeout();

// Reads the arguments (without the program name). On a usage error returns the message and
// leaves `out` partly filled.
std::optional<QString> ParseArguments(const QStringList &arguments, Invocation &out);

// `pelx --help`: usage, the global options, and the commands with one line each.
QString GeneralHelp();
// `pelx COMMAND --help`.
QString CommandHelp(const CommandInfo &command);

} // namespace pelx::cli
