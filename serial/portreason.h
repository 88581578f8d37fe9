// SPDX-License-Identifier: MIT
#pragma once

// Why a port could not be opened, or was lost, in words that tell the operator what to do,
// rather than the system's bare "Access is denied." or "File not found.". The serial line gives
// these reasons in English (the command line prints them as they are); the window reads them
// back with ReadPortReason and says the same in its own language.

#include "portnames.h" // PortListing

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelx {

// "COM3 is in use by another program"
QString InUseReason(const QString &port);

// "COM7 does not exist; present: COM3 (USB-SERIAL CH340), COM4", or "COM7 does not exist; no
// serial port is present".
QString MissingReason(const QString &port, const QList<PortListing> &present);

// A driver that keeps ending reads (or writes) with no byte: "the driver ended 64 reads in a row
// with no byte; the device is taken as gone".
QString EmptyCompletionsReason(int count, bool writes);

// A terminal whose device hung up (a USB bridge unplugged, the other end of a pseudo-terminal
// closed): "the device hung up: unplugged, or its other end closed".
QString HungUpReason();

// A reason above, taken apart again so that the window can say it in its own words.
struct PortReason
{
    enum class Kind : std::uint8_t { InUse, Missing, EmptyReads, EmptyWrites, HungUp };
    Kind kind;
    QString port;        // InUse, Missing
    QStringList present; // Missing: each present port as listed, "COM3 (USB-SERIAL CH340)"
    int count = 0;       // EmptyReads, EmptyWrites
};

// The reason that `text` is, when it is one of the above; none for any other text (the system's
// own words, say).
std::optional<PortReason> ReadPortReason(const QString &text);

// The system's most common words about a port (its text for an error number, as Qt reports it),
// told apart so that the window can say them in its own language.
enum class SystemReason : std::uint8_t {
    NoSuchFile,       // ENOENT
    PermissionDenied, // EACCES
    NotPermitted,     // EPERM
    Busy,             // EBUSY
    InputOutput,      // EIO
    NoSuchDevice,     // ENODEV, ENXIO
    NotATerminal,     // ENOTTY
    TryAgain,         // EAGAIN
    IsADirectory,     // EISDIR
    TimedOut,         // ETIMEDOUT
    BrokenPipe,       // EPIPE
};

// Which of those `text` is; none for any other text.
std::optional<SystemReason> ReadSystemReason(const QString &text);

} // namespace pelx
