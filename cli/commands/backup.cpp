// SPDX-License-Identifier: MIT
// backup FILE: the parameter block written whole to a parameter file, or to stdout.

#include "atomicfile.h"
#include "commands.h"
#include "program.h"
#include "report.h"

#include <cstdio>

namespace pelx::cli {

// Reads the parameter block and writes it to a file or, for `-`, to standard output. Whatever can
// be refused without the board is checked before the port is opened, so those failures can say
// that nothing was sent. The block is turned into bytes only after its read passed the check, and
// `saved` in the JSON result turns true only after the write succeeded.
int RunBackup(Program &program)
{
    const QString path = program.invocation().arguments.first();
    if (path.isEmpty())
        return program.fail(kExitUsage, QStringLiteral("backup takes a file name, or - for "
                                                       "standard output: nothing sent"));
    const bool toStdout = path == QLatin1String("-");
    if (toStdout && program.invocation().json)
        return program.fail(kExitUsage, QStringLiteral("backup - writes the file to standard "
                                                       "output, where --json would write too: "
                                                       "nothing sent"));
    AtomicFile file(path);
    if (!toStdout) {
        // A refused target counts as a usage error; other failures to prepare it get the status
        // for files that cannot be written.
        if (const auto unwritable = file.prepare())
            return program.fail(unwritable->refused ? kExitUsage : kExitBoard,
                                unwritable->message + QStringLiteral(": nothing sent"));
    }
    // Whether the file was written whole: false until it is, whatever stops the run.
    program.json().insert(u"saved", false);
    if (const int s = program.openPort())
        return s;
    const BlockResult r = program.board().readParameters();
    if (const int s = program.check(r.problem))
        return s;
    const QByteArray bytes =
        BackupText(r.values, program.comm().device(), program.board().address());
    if (toStdout) {
        // Flushes before writing and again after: fwrite may only fill the buffer, so a full disk
        // or closed pipe can show up as late as the second flush.
        std::fflush(stdout);
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                static_cast<std::size_t>(bytes.size()) ||
            std::fflush(stdout) != 0)
            return program.fail(kExitBoard, QStringLiteral("cannot write to standard output"));
    } else if (const auto error = file.commit(bytes)) {
        return program.fail(
            kExitBoard,
            QStringLiteral("cannot write %1: %2 (the file is as it was)").arg(path, *error));
    }
    program.json().insert(u"saved", true);
    // With `-` the file itself is the data on standard output, and parameter lines after it would
    // spoil it.
    if (!toStdout)
        PrintParameters(program, r.values);
    program.note(QStringLiteral("wrote %1").arg(toStdout ? QStringLiteral("standard output") : path));
    program.json().insert(u"file", path);
    program.json().insert(u"parameters", ParametersJson(r.values));
    return kExitDone;
}

} // namespace pelx::cli
