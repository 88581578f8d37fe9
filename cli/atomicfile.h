// SPDX-License-Identifier: MIT
#pragma once

// A file that is either written whole or left as it was: the bytes go to a temporary file
// beside the target, which is flushed, synced to the disk, closed and checked for its size before
// it replaces the target in one step. Any failure leaves the target untouched and removes the
// temporary file.

#include "filecalls.h"
#include "regularfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelx::cli {

class AtomicFile
{
public:
    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Why `target` cannot be written at all, before anything is tried: it exists and is not a
    // regular file (a FIFO, a device, a directory). Empty when it is one or does not exist.
    static std::optional<QString> NotRegular(const QString &target);

    // Creates the temporary file beside the target; the system's reason when it cannot.
    std::optional<QString> open();

    // Why the file cannot be written, found before the board is asked, so that nothing is sent:
    // "cannot write FILE: why", the target as given.
    struct Unwritable
    {
        bool refused = false; // the target is not a regular file: the user's mistake
        QString message;
    };
    // NotRegular, then open(): what stops the write, or empty once the temporary file is made.
    std::optional<Unwritable> prepare();
    // Writes `bytes`, syncs, closes, checks and replaces; the system's reason when any step
    // fails.
    std::optional<QString> commit(const QByteArray &bytes);

private:
    QString m_given; // as the user gave it
    QString m_target;
    TemporaryFile m_temp;
};

} // namespace pelx::cli
