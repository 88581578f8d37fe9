// SPDX-License-Identifier: MIT
#include "restorefile.h"

#include "parameterfile.h"
#include "regularfile.h"

#include <QFile>

#include <cstdio>

namespace pelx {

namespace {

// The bytes of standard input, or why there are none.
std::variant<QByteArray, QString> readStandardInput(const QString &nothingSent)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return QStringLiteral("cannot read standard input: %1: %2")
            .arg(in.errorString(), nothingSent);
    auto read = ReadToEnd(in, kMaxParameterFileBytes);
    if (const QString *error = std::get_if<QString>(&read))
        return QStringLiteral("cannot read standard input: the read failed (%1): %2")
            .arg(*error, nothingSent);
    return std::move(std::get<QByteArray>(read));
}

// The bytes of the regular file at `path`, or why there are none.
std::variant<QByteArray, QString> readFile(const QString &path, const QString &nothingSent)
{
    using Step = FileReadFailure::Step;
    auto read = ReadRegularFile(path, kMaxParameterFileBytes);
    const FileReadFailure *failure = std::get_if<FileReadFailure>(&read);
    if (!failure)
        return std::move(std::get<QByteArray>(read));
    switch (failure->step) {
    case Step::Open: {
        // A FIFO would hold the run until something writes to it; a device never ends.
        const QString notRegular = NotRegularText(failure->refusal.kind, path);
        return QStringLiteral("cannot read %1: %2: %3")
            .arg(path, notRegular.isEmpty() ? failure->refusal.reason : notRegular, nothingSent);
    }
    case Step::Read:
        return QStringLiteral("cannot read %1: the read failed (%2): %3")
            .arg(path, failure->reason, nothingSent);
    case Step::Changed:
        break;
    }
    return QStringLiteral("%1 changed while it was read: %2 (restore it once it is written)")
        .arg(path, nothingSent);
}

} // namespace

std::variant<ParameterValues, QString> ReadRestoreFile(const QString &path,
                                                       const QString &nothingSent, Dash dash)
{
    auto read = dash == Dash::StandardInput && path == QLatin1String("-")
                    ? readStandardInput(nothingSent)
                    : readFile(path, nothingSent);
    if (QString *why = std::get_if<QString>(&read))
        return std::move(*why);
    const auto parsed = ParseParameterFile(std::get<QByteArray>(read));
    if (const auto *error = std::get_if<ParameterFileError>(&parsed))
        return QStringLiteral("%1: %2: %3").arg(path, Describe(*error), nothingSent);
    return std::get<ParameterFile>(parsed).values;
}

} // namespace pelx
