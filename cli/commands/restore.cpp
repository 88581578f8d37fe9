// SPDX-License-Identifier: MIT
// restore FILE: every value of a parameter file sent, read back and compared.

#include "atomicfile.h"
#include "commands.h"
#include "parameterfile.h"
#include "program.h"
#include "regularfile.h"
#include "report.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace pelx::cli {

namespace {

// Reads `file` to its end, but no more than one byte over the largest parameter file, so that a
// larger one is refused as such; a pipe may hand its bytes over in pieces. The system's reason
// when a read fails.
std::variant<QByteArray, QString> readToEnd(QFile &file)
{
    QByteArray text;
    while (text.size() <= kMaxParameterFileBytes) {
        const QByteArray piece = file.read(kMaxParameterFileBytes + 1 - text.size());
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            return file.errorString();
        if (piece.isEmpty())
            break; // the end
        text += piece;
    }
    return text;
}

// What a regular file is, to tell afterwards whether it changed while it was read.
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

// The values of the parameter file at `path` (- for stdin), or the exit status it was refused
// with.
std::variant<ParameterValues, int> readFile(Program &program, const QString &path)
{
    const bool fromStdin = path == QLatin1String("-");
    const QString name = fromStdin ? QStringLiteral("standard input") : path;
    QFile file(path);
    const FileStamp before = fromStdin ? FileStamp{} : stampOf(path);
    if (fromStdin) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return program.fail(kExitUsage, QStringLiteral("cannot read standard input: %1")
                                                .arg(file.errorString()));
    } else if (const auto refused = OpenRegularFile(file, path)) {
        // A FIFO would hold the run until something writes to it; a device never ends.
        const QString notRegular = NotRegularText(refused->kind, path);
        return program.fail(kExitUsage,
                            QStringLiteral("cannot read %1: %2")
                                .arg(path, notRegular.isEmpty() ? refused->reason : notRegular));
    }
    auto read = readToEnd(file);
    if (const QString *error = std::get_if<QString>(&read))
        return program.fail(kExitUsage, QStringLiteral("cannot read %1: the read failed (%2): "
                                                       "nothing sent")
                                            .arg(name, *error));
    QByteArray &text = std::get<QByteArray>(read);
    // A file being written while it is read may hold the start of one version and the end of
    // another.
    if (!fromStdin && text.size() <= kMaxParameterFileBytes) {
        const FileStamp after = stampOf(path);
        if (after != before || after.size != text.size())
            return program.fail(kExitUsage, QStringLiteral("%1 changed while it was read: nothing "
                                                           "sent (restore it once it is written)")
                                                .arg(path));
    }
    const auto parsed = ParseParameterFile(text);
    if (const auto *error = std::get_if<ParameterFileError>(&parsed))
        return program.fail(kExitUsage, QStringLiteral("%1: %2").arg(path, Describe(*error)));
    return std::get<ParameterFile>(parsed).values;
}

} // namespace

int RunRestore(Program &program)
{
    const Invocation &inv = program.invocation();
    const QString path = inv.arguments.first();
    if (path.isEmpty())
        return program.fail(kExitUsage, QStringLiteral("restore takes a file name, or - for "
                                                       "standard input: nothing sent"));
    const auto values = readFile(program, path);
    if (const int *status = std::get_if<int>(&values))
        return *status;
    const ParameterValues &wanted = std::get<ParameterValues>(values);
    program.json().insert(u"file", path);

    if (const int s = program.openPort())
        return s;
    const int newId = static_cast<int>(wanted.deviceId);
    // SetId reaches every board on the line; check before anything is sent.
    if (inv.withId && IsIdentityCode(newId))
        return program.fail(kExitUsage, QStringLiteral("%1: ").arg(path) + IdentityCodeText(newId));
    return ReportChange(program, program.board().restore(wanted, inv.withId, inv.save));
}

} // namespace pelx::cli
