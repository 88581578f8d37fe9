// SPDX-License-Identifier: MIT
#pragma once

// The system calls of AtomicFile: a new file beside the target, written, handed to the disk and
// closed, then put in the target's place in one step. One implementation per platform
// (filecalls_unix.cpp, filecalls_win.cpp), chosen in CMakeLists.txt. Every failure returns the
// system's own reason.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelx::cli {

// A name for a new file in the folder of `target`: ".<target's name>.<random letters>".
inline QString NameBeside(const QString &target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2")
                                           .arg(info.fileName())
                                           .arg(QRandomGenerator::global()->generate(), 0, 36));
}

class TemporaryFile
{
public:
    TemporaryFile() = default;
    // Closes and deletes the file unless it has taken the target's place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates a new empty file in the folder of `target`, named by NameBeside, and keeps it open.
    // Fails when the folder cannot be written to, and on Windows also when `target` exists and
    // cannot be replaced (read-only, or held open by another program), so that nothing is asked of
    // the board for a file that cannot be written.
    std::optional<QString> create(const QString &target);
    // Writes all of `bytes`, hands them to the disk rather than to the system's cache, and
    // closes the file.
    std::optional<QString> writeAndClose(const QByteArray &bytes);
    // Puts the closed file in the place of `target` in one step: `target` is then either the
    // old file or the new one, never a part of either.
    std::optional<QString> replace(const QString &target);

    // The file's path, for the size check between writing and replacing.
    QString path() const { return m_path; }

private:
    QString m_path;
    std::intptr_t m_handle = -1; // a descriptor on Unix, a HANDLE on Windows; -1 when closed
    bool m_replaced = false;
};

} // namespace pelx::cli
