// SPDX-License-Identifier: MIT
#pragma once

// One open port for a Python Board: MSComm and the request/answer layer on a thread of their
// own (boardthread.h), opened as `pelx --port` opens it and held open until close(). No Python
// here: the module turns what this returns and throws into Python's values and exceptions.

#include "boardthread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pelx {
class MSComm;
class Module1;
class RequestLink;
struct SendResult;
} // namespace pelx

namespace pelx::python {

// What went wrong, classed as pelx's exit statuses class it.
class Failure : public std::runtime_error
{
public:
    enum class Kind : std::uint8_t {
        NoAnswer,    // the board did not answer (exit status 1)
        WrongAnswer, // it answered wrongly, or read back other values (1)
        Refused,     // a bad value or a usage error: nothing sent (2)
        PortError,   // the port could not be opened, or failed (3)
        Other,       // anything else pelx ends with status 1 (a file that cannot be written)
        Interrupted, // the caller's poll said stop: its own exception says the rest
    };

    Failure(Kind kind, const QString &message, QByteArray bytes = {});

    Kind kind() const { return m_kind; }
    // The exit status `pelx` gives for the same failure.
    int status() const;
    // What came back, for a wrong answer.
    const QByteArray &bytes() const { return m_bytes; }

private:
    Kind m_kind;
    QByteArray m_bytes;
};

class Connection
{
public:
    struct Options
    {
        QString port; // as `pelx --port` takes it: a number, a device, or empty for PELX_PORT
        int id = 1;
        std::optional<std::chrono::milliseconds> timeout; // empty: pelx's default
        int retries = 2;
    };

    // Opens the port; throws Failure (PortError, or Refused for a bad option) when it cannot.
    // `poll` is called on the calling thread while each operation waits (see BoardThread::run);
    // returning true interrupts the operation: its wait ends and it sends nothing more.
    Connection(const Options &options, std::function<bool()> poll);
    // Closes the port.
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Closes the port, once; afterwards every operation throws a Refused failure.
    void close();
    bool isOpen() const { return m_open; }
    // The device opened ("/dev/ttyUSB0"), also after close().
    QString device() const { return m_device; }
    // The addressed board, the wait for each answer, the further tries.
    int id() const { return m_id; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    int retries() const { return m_retries; }

    // The motion commands and Stop: the board's answer, which pelx does not interpret. Run,
    // Forward and Reverse are sent once whatever comes back; Stop is tried again.
    enum class Motion : std::uint8_t { Run, Stop, Forward, Reverse };
    QByteArray move(Motion motion);
    // The LEDs (0) or the open-collector output OC1..OC3 (1..3) on or off; QueryDone. Their
    // answers are not interpreted either.
    QByteArray setOutput(int output, bool on);
    QByteArray queryDone();

    // Runs `job` on the port's thread, polling as the constructor says meanwhile.
    void call(const std::function<void()> &job);
    // Whether the poll interrupted the last call: its job's check for an interrupt (on the
    // port's thread) reads this.
    bool interrupted() const { return m_interrupted; }

private:
    void openOnThread(const Options &options);
    QByteArray notInterpreted(const QString &what, const std::function<SendResult(Module1 &)> &send,
                              bool repeatable);

    BoardThread m_thread;
    std::function<bool()> m_poll;
    std::atomic<bool> m_interrupted = false;
    std::unique_ptr<MSComm> m_comm;      // made, used and deleted on m_thread
    std::unique_ptr<RequestLink> m_link; // likewise
    QString m_device;
    QString m_claim; // the device as the other Boards of this process know it
    int m_id = 1;
    std::chrono::milliseconds m_timeout{0};
    int m_retries = 2;
    bool m_open = false;
};

} // namespace pelx::python
