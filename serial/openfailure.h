// SPDX-License-Identifier: MIT
#pragma once

// Why a serial device could not be opened, told from what the system says of it: missing, no
// serial port, not the user's to use, held by a process, or locked by one that has gone. The
// window says it in its own language, pelx in English (ExplainOpenFailure); both from this one
// diagnosis. On Linux it is learned from the device's type, group and the processes that hold it;
// elsewhere (on Windows the line words its reasons itself) only the system's own words remain.

#include <QString>

#include <cstdint>

namespace pelx {

struct OpenFailure
{
    enum class Kind : std::uint8_t {
        Unexplained,    // nothing more than `reason`, the system's own words
        Missing,        // no such device, or no hardware answers behind its node (/dev/ttyS9)
        NotSerialPort,  // a plain file, a folder, or a device that is no serial port
        NoPermission,   // the user may not use it: `group` may (empty: only its owner)
        InUse,          // another program holds it: process `pid` named `process` (0: unknown)
        StaleLock,      // `lockFile` of process `pid`, which has gone, keeps it locked and could
                        // not be removed
        LockNotWritten, // nothing holds it, but its lock file could not be written: under a
                        // file-size limit of `sizeLimit` bytes (-1: none that small), or for
                        // the system's `reason`
    };
    Kind kind = Kind::Unexplained;
    QString device; // as the open named it
    QString reason; // the system's words
    QString group;
    qint64 pid = 0;
    QString process;
    QString lockFile;
    qint64 sizeLimit = -1;
};

// Why the open of `device` failed with the system's `reason`. Never fails; reads only.
OpenFailure DiagnoseOpenFailure(const QString &device, const QString &reason);

// Removes the lock file Qt Serial Port keeps for `device` when the process that made it has gone
// (a program killed while it held the port). True when one was removed: the open may then be
// tried again. False when there was none, its process lives, or the system does not allow it.
bool RemoveStaleLock(const QString &device);

// The diagnosis in English, in words a user can act on: "port /dev/ttyUSB0 is in use by process
// 1234 (minicom)", "not a serial port: FILE", "permission denied: add yourself to the dialout group
// (then log in again)", "/dev/ttyS9 does not exist; present: …", "…a lock file of process 1234,
// which has gone; remove it: sudo rm FILE", "cannot write the lock file of port …: the file size
// limit (ulimit -f) is 0 bytes"; the system's reason where nothing more is known.
QString ExplainOpenFailure(const OpenFailure &failure);
QString ExplainOpenFailure(const QString &device, const QString &reason);

} // namespace pelx
