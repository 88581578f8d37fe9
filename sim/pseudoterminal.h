// SPDX-License-Identifier: MIT
#pragma once

// The board's end of the wire: a pseudo-terminal pair whose slave device the console opens as
// its serial port, and a symbolic link with a stable name that points at the slave.

#include <QString>

#include <memory>

namespace pelx::sim {

// A pseudo-terminal pair, both sides raw, the slave set to 9600 baud 8N1. The board reads and
// writes the master side. It also keeps the slave open itself, so that the master never sees a
// hang-up while no console holds the port, and a console can close and reopen it at will.
//
// That hold keeps the slave's settings from one client to the next, among them the exclusive
// mode (TIOCEXCL) that Qt Serial Port sets when it opens a port and clears when it closes it:
// a client killed by a signal never clears it, and every later open by anyone but root fails
// with "Device or resource busy". So the board watches the slave for clients closing it, and
// clears the exclusive mode that a closed client left (clientClosed, clearExclusiveMode).
class PseudoTerminal
{
public:
    // Opens a new pair and starts watching the slave. Returns null and sets *error when any
    // step fails.
    static std::unique_ptr<PseudoTerminal> open(QString *error);

    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int masterFd() const { return m_master; }    // non-blocking, valid for the object's life
    int slaveFd() const { return m_slave; }      // the board's own hold on the slave
    QString slavePath() const { return m_path; } // e.g. /dev/pts/3

    // Non-blocking; readable when a client has closed the slave, however it ended (the
    // system closes the descriptors of a process that a signal killed too).
    int closeWatchFd() const { return m_watch; }
    // Takes the waiting close events; the number of closes they report.
    int clientClosed();
    // Clears the exclusive mode a client left on the slave; true when it was on.
    bool clearExclusiveMode();

private:
    PseudoTerminal() = default;

    int m_master = -1;
    int m_slave = -1;
    int m_watch = -1;
    QString m_path;
};

// A symbolic link at a chosen path pointing to the slave device. Creating it replaces a stale
// link at that path, but never a file of another kind; the destructor removes the link again if
// it still points where this object made it point.
class DeviceLink
{
public:
    // Returns null and sets *error when the path holds something other than a link or the link
    // cannot be made.
    static std::unique_ptr<DeviceLink> create(const QString &path, const QString &target,
                                              QString *error);

    ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

private:
    DeviceLink(QString path, QString target) : m_path(std::move(path)), m_target(std::move(target))
    {
    }

    QString m_path;
    QString m_target;
};

} // namespace pelx::sim
