// SPDX-License-Identifier: MIT
#pragma once

// Opening and reading a file that must be a regular one, for the parameter files of the window,
// the command line and the Python module. A FIFO without a writer would hold a plain open (and a
// read) until someone writes to it, and a device never ends: neither is a parameter file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

class QFile;

namespace pelx {

// What a path is, as far as reading it as a file goes. A link counts as what it points to.
enum class FileKind : std::uint8_t {
    Missing,   // nothing is there (or a link that points nowhere)
    Regular,   // a regular file
    Directory, // a folder
    Other,     // a FIFO, a socket or a device
};

// What `path` is right now. A check before the fact only: OpenRegularFile decides on what it
// opened.
FileKind KindOfFile(const QString &path);

// Why OpenRegularFile did not open a file: what is there, and the system's reason when the
// system refused the open (empty for a Directory or Other found on what was opened).
struct FileRefusal
{
    FileKind kind;
    QString reason;
};

// Opens `path` into `file` for reading when it is a regular file; otherwise, or when the system
// refuses, says why and leaves `file` closed. It never waits: where the system allows it, the
// file is opened without waiting and its kind is checked on what was opened, so that nothing
// can be swapped in between. One implementation per platform (regularfile_*.cpp).
std::optional<FileRefusal> OpenRegularFile(QFile &file, const QString &path);

// Why a file of `kind` at `target` is neither read nor written, in English: "<target> is a
// directory", or "<target> is not a regular file (a FIFO, socket or device)". Empty for Missing
// and Regular.
QString NotRegularText(FileKind kind, const QString &target);

// Reads the open `file` to its end, however slowly a pipe hands its bytes over, but no more than
// `limit` + 1 bytes, so that a larger input is told as such without reading it all. The system's
// reason when a read fails.
std::variant<QByteArray, QString> ReadToEnd(QFile &file, qsizetype limit);

// Why ReadRegularFile gave no bytes.
struct FileReadFailure
{
    enum class Step : std::uint8_t {
        Open,    // not opened: `refusal` says why
        Read,    // a read failed: `reason` is the system's
        Changed, // its size or time at the end of the read was not that of the start, or its
                 // size not the bytes read: it was being written, and the bytes may hold the
                 // start of one version and the end of another
    };
    Step step;
    FileRefusal refusal; // Open
    QString reason;      // Read
};

// The regular file at `path`, opened as OpenRegularFile opens it and read with ReadToEnd (at
// most `limit` + 1 bytes). A file read whole that changed meanwhile is refused (Changed); one
// larger than `limit` is not checked, since the caller refuses it for its size.
std::variant<QByteArray, FileReadFailure> ReadRegularFile(const QString &path, qsizetype limit);

} // namespace pelx
