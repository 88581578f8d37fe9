// SPDX-License-Identifier: MIT
#pragma once

// A program's start-up as the X server sees it: the program is started, and this process,
// listening on the server for every top-level window that is created and mapped, notes when the
// program's first window is mapped and when the program first draws into it. Nothing runs in the
// program measured, so any program can be timed the same way: the console, the bare form, a
// build of another version.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pelx::bench {

// One launch, in milliseconds from just before the program was started.
struct LaunchTimes
{
    double mappedMs = 0; // its first top-level window mapped
    double drawnMs = 0;  // the first drawing into that window (its first frame reaching the server)
};

// A program to be launched: a name for the report and its command line.
struct Launched
{
    std::string name;
    QStringList command;
};

class StartupWatch
{
public:
    // Connects to the X server that DISPLAY names; error() says why not.
    StartupWatch();
    ~StartupWatch();
    StartupWatch(const StartupWatch &) = delete;
    StartupWatch &operator=(const StartupWatch &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Starts `command`, waits until its window is mapped and drawn into, then ends the program
    // (SIGTERM) and waits for it to go. With `grabTo`, the window's first frame, as the server
    // holds it right after that first drawing, is written there as a PNG picture. Nullopt, with
    // error() set, when the program could not be started, ended early, drew nothing within
    // `timeoutMs`, or its frame could not be written.
    std::optional<LaunchTimes> launch(const QStringList &command, int timeoutMs = 10'000,
                                      const QString &grabTo = {});

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    QString m_error;
};

// The launches of one program in an interleaved run.
struct LaunchSeries
{
    std::string name;
    std::vector<double> mappedMs;
    std::vector<double> drawnMs;
};

// Launches each program `rounds` times, interleaved: one launch of each per round, the order
// turned by one each round so that no program always follows the same one. With `grabDir`, the
// first frame of each program's first launch is written to `grabDir`/<name>.png. Returns one
// series per program in the order given; nullopt (error() of `watch` set) when a launch failed.
std::optional<std::vector<LaunchSeries>> LaunchInterleaved(StartupWatch &watch,
                                                           const std::vector<Launched> &programs,
                                                           int rounds, const QString &grabDir = {});

// The program that shows the bare form (pelx-bench-bareform), built beside the benchmarks.
QString BareFormProgram();
// The console's own program, as an operator starts it.
QString ConsoleProgram();

} // namespace pelx::bench
