// SPDX-License-Identifier: MIT
#pragma once

// Opening a file that must be a regular one, for the parameter files of the window and of the
// command line. A FIFO without a writer would hold a plain open (and a read) until someone
// writes to it, and a device never ends: neither is a parameter file.

#include <QString>

#include <cstdint>
#include <optional>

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

} // namespace pelx
