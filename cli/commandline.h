// SPDX-License-Identifier: MIT
#pragma once

// The command line of `pelx`: its commands with their help, and the reading of the arguments
// into one invocation. Nothing here touches the port.

#include "argumentchecks.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pelx::cli {

// Exit statuses.
inline constexpr int kExitDone = 0;  // done and verified (or answered, where not interpreted)
inline constexpr int kExitBoard = 1; // no answer, a wrong answer, a read-back that differs, or a
                                     // file that could not be written
inline constexpr int kExitUsage = 2; // usage error or bad value: nothing sent
inline constexpr int kExitPort = 3;  // the port could not be opened, or was lost
inline constexpr int kExitSignalBase = 128; // + the signal: 129 SIGHUP, 130 SIGINT, 141 SIGPIPE,
                                            // 143 SIGTERM

class Program;

struct CommandInfo
{
    const char *name;
    const char *arguments; // "on|off", "KEY=VALUE...", "" for none
    const char *summary;   // one line for the list of commands
    const char *details;   // the text of `pelx COMMAND --help`
    const char *options;   // the command's own options, space-separated ("save with-id")
    int (*run)(Program &); // carries the command out (commands.h)
    bool readsBlock;       // its answer is the parameter block (for the timeout's minimum)
};

// Every command, in the order the help lists them.
const QList<CommandInfo> &Commands();
const CommandInfo *FindCommand(const QString &name);

// What the user asked for.
struct Invocation
{
    QString command;                      // empty with --help or --version alone
    QStringList arguments;                // the command's own arguments
    QString port;                         // --port as typed, or PELX_PORT
    QString idText = QStringLiteral("1"); // --id, as typed
    std::chrono::milliseconds timeout{0}; // --timeout, or the default
    bool timeoutGiven = false;            // --timeout was given
    // --retries: further tries of a request unanswered or not agreeing
    int retries = kDefaultRetries;
    bool json = false;
    bool trace = false;  // --trace, -v
    bool quiet = false;  // -q: only the data and the errors
    bool save = false;   // set, restore
    bool withId = false; // restore
    bool force = false;  // set-id
    bool once = false;   // read, backup, set, restore: take the parameter block once
    bool rtsToggle = false; // --rts-toggle: RTS keyed around each frame
    QList<int> ids;      // scan --ids, in ascending order; empty for the default 0-255
    bool help = false;
    bool version = false;
};

// The IDs of `scan --ids`: single IDs and ranges separated by commas ("1,2,7", "0-10,20"), each
// 0 to 255, sorted and without repeats. Empty, with the reason in `problem`, for any other text.
std::optional<QList<int>> ParseIdList(const QString &text, QString *problem);

// Reads the arguments (without the program name). On a usage error returns the message and
// leaves `out` partly filled.
std::optional<QString> ParseArguments(const QStringList &arguments, Invocation &out);

// `pelx --help`: usage, the global options, and the commands with one line each.
QString GeneralHelp();
// `pelx COMMAND --help`.
QString CommandHelp(const CommandInfo &command);

} // namespace pelx::cli
