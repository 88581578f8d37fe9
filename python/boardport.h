// SPDX-License-Identifier: MIT
#pragma once

// One open port for a Python Board: MSComm, the request/answer layer and the board operations
// that pelx runs (link/board.h), on a thread of their own (boardthread.h), opened as `pelx
// --port` opens it and held open until close(). No Python here: the module turns what this
// returns and throws into Python's values and exceptions.

#include "argumentchecks.h"
#include "board.h"
#include "boardthread.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pelx {
class MSComm;
class RequestLink;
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

    Failure(Kind kind, const QString &message, QByteArray bytes = {},
            std::optional<int> id = std::nullopt);

    Kind kind() const { return m_kind; }
    // The exit status `pelx` gives for the same failure.
    int status() const;
    // What came back, for a wrong answer.
    const QByteArray &bytes() const { return m_bytes; }
    // The addressed board, where there was one.
    std::optional<int> id() const { return m_id; }

private:
    Kind m_kind;
    QByteArray m_bytes;
    std::optional<int> m_id;
};

class BoardPort
{
public:
    struct Options
    {
        QString port; // as `pelx --port` takes it: a number, a device, or empty for PELX_PORT
        int id = 1;
        std::optional<std::chrono::milliseconds> timeout; // empty: pelx's default
        int retries = kDefaultRetries;
    };

    // Checks the options and opens the port; throws Failure (Refused for a bad option, nothing
    // opened; PortError when the port cannot be had). `poll` is called on the calling thread
    // while each operation waits (see BoardThread::run); returning true interrupts the
    // operation: its wait ends and it sends nothing more.
    BoardPort(const Options &options, std::function<bool()> poll);
    // Closes the port.
    ~BoardPort();
    BoardPort(const BoardPort &) = delete;
    BoardPort &operator=(const BoardPort &) = delete;

    // Closes the port, once; afterwards every operation throws a Refused failure.
    void close();
    bool isOpen() const { return m_open; }
    // The device opened ("/dev/ttyUSB0"), also after close().
    QString device() const { return m_device; }
    // The addressed board (the new one after setId, or restore with the ID), the wait for each
    // answer, the further tries, and how many of those the operations took so far.
    int id() const { return m_id; }
    // Addresses another board on the line (0..255 but 189 and 190); throws Refused otherwise.
    void setAddress(int id);
    std::chrono::milliseconds timeout() const { return m_timeout; }
    int retries() const { return m_retries; }
    int retriesTaken() const { return m_retriesTaken; }

    // The board's operations, as pelx carries them out. Each returns what the board verified or
    // throws a Failure whose message is pelx's (naming the ID), with the Board's argument names
    // where pelx's names its options. Notices that came on the way of a call that succeeded
    // (a value sent rounded, SetId sent although the check failed) are in notices() until the
    // next call.
    // The motions and the outputs by their commands' names: "run", "stop", "forward", "reverse";
    // "led", "oc1", "oc2", "oc3" (std::invalid_argument for another).
    QByteArray move(const QString &name);
    QByteArray queryDone();
    QByteArray setOutput(const QString &name, bool on);
    InputStates readInputs();
    ParameterValues readParameters();
    // `given` by the parameter file's keys; checked as `pelx set` checks them before anything
    // is sent. Returns the values read back.
    ParameterValues set(const QList<std::pair<QString, GivenValue>> &given, bool save);
    // Writes the parameter file, whole or not at all; returns the values written.
    ParameterValues backup(const QString &path);
    ParameterValues restore(const QString &path, bool save, bool withId);
    int readId();
    int setId(int newId, bool force);
    // A scan ID by ID, so that Python can take each board as it is found (and use the Board
    // between two IDs): begin, which checks the IDs asked and returns those to try, each ID in
    // turn (what it showed: the slow boards it tells of, then its own step), and the end, which
    // throws the scan's verdict.
    QList<int> beginScan(const QList<int> &ids);
    QList<ScanStep> scanId(int id);
    void endScan();
    const QStringList &notices() const { return m_notices; }

private:
    // Opens the port and makes the request/answer layer and the board operations over it.
    void openOnThread(const Options &options);
    // Runs `job` with the board on the port's thread, polling meanwhile; throws what the
    // problem it returns says. The timeout is checked first against the answer the operation
    // `name` waits for (the parameter block with `readsBlock`).
    void operate(const QString &name, bool readsBlock,
                 const std::function<std::optional<Problem>(Board &)> &job);
    // operate() for a board operation whose result carries its own problem: the result of
    // `ask`, once it ended without one.
    template <class Ask> auto result(const QString &name, bool readsBlock, Ask ask);
    ParameterValues readParameters(const QString &operation);
    Failure failure(const Problem &problem) const;
    // A refusal in the Board's own words, naming the ID.
    Failure refused(const QString &message) const;
    // A refusal of the checks both front ends make (argumentchecks.h), in the Board's words.
    Failure refusal(const Problem &problem) const;

    BoardThread m_thread;
    std::function<bool()> m_poll;
    std::atomic<bool> m_interrupted = false;
    std::unique_ptr<MSComm> m_comm;      // made, used and deleted on m_thread
    std::unique_ptr<RequestLink> m_link; // likewise
    std::unique_ptr<Board> m_board;      // likewise
    QString m_device;
    QString m_claim;           // the device as the other Boards of this process know it
    std::atomic<int> m_id = 1; // written on the port's thread after each operation
    std::chrono::milliseconds m_timeout{0};
    int m_retries = kDefaultRetries;
    std::atomic<int> m_retriesTaken = 0;
    QStringList m_notices;
    ScanResult m_scan;    // the scan so far
    QList<int> m_scanned; // the IDs it asked
    bool m_open = false;
};

} // namespace pelx::python
