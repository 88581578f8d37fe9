// SPDX-License-Identifier: MIT
#include "regularfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace pelx {

namespace {

// What a regular file is, to tell afterwards whether it changed while it was read.
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp stampOf(const QString &path)
{
    // A new QFileInfo for each call, since one object caches what it read and would hide a later
    // change.
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

} // namespace

FileKind KindOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isFile())
        return FileKind::Regular;
    return info.isDir() ? FileKind::Directory : FileKind::Other;
}

QString NotRegularText(FileKind kind, const QString &target)
{
    switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular:
        return {};
    case FileKind::Directory:
        return QStringLiteral("%1 is a directory").arg(target);
    case FileKind::Other:
        break;
    }
    return QStringLiteral("%1 is not a regular file (a FIFO, socket or device)").arg(target);
}

std::variant<QByteArray, QString> ReadToEnd(QFile &file, qsizetype limit)
{
    QByteArray text;
    // With a limit of 10, ten bytes still lead to one more read, of 1 byte: an empty piece means
    // the input fits, an eleventh byte ends the loop as too large.
    while (text.size() <= limit) {
        const QByteArray piece = file.read(limit + 1 - text.size());
        // An empty piece comes at the end and on failure alike; only error() tells them apart.
        // Bytes gathered before a failure are dropped.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            return file.errorString();
        if (piece.isEmpty())
            break; // the end
        text += piece;
    }
    return text;
}

std::variant<QByteArray, FileReadFailure> ReadRegularFile(const QString &path, qsizetype limit)
{
    using Step = FileReadFailure::Step;
    // Taken before the open, so that a change between the two is noticed as well.
    const FileStamp before = stampOf(path);
    QFile file;
    if (const auto refused = OpenRegularFile(file, path))
        return FileReadFailure{Step::Open, *refused, {}};
    auto read = ReadToEnd(file, limit);
    if (const QString *error = std::get_if<QString>(&read))
        return FileReadFailure{Step::Read, {FileKind::Regular, {}}, *error};
    const QByteArray &bytes = std::get<QByteArray>(read);
    // A result of limit + 1 bytes was cut short, so its size could differ from the file's without
    // any change.
    if (bytes.size() <= limit) {
        const FileStamp after = stampOf(path);
        // The byte count catches what equal stamps miss: 100 bytes before and after, but only 60
        // read.
        if (after != before || after.size != bytes.size())
            return FileReadFailure{Step::Changed, {FileKind::Regular, {}}, {}};
    }
    return std::move(std::get<QByteArray>(read));
}

} // namespace pelx
