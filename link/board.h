// SPDX-License-Identifier: MIT
#pragma once

// The board's operations for a front end that waits for answers (the command line, the Python
// module): each sends its frames through a RequestLink, waits for and judges the answers, tries
// again where another try can help, and returns one value that says what came of it. Both front
// ends are thin over these, so they give the same verdicts. Nothing here prints: the messages
// come back in the results, and what happens on the way (a frame, a chunk, a retry, a step done,
// a board found) is told through callbacks.
//
// The waiting is in one place, Board::await: a local event loop that ends when the answer is
// in, the time is up or the port is lost, and a poll of the interrupt check every
// kInterruptPollMs that cancels the wait and sends nothing more once an interrupt has come
// (until resume()).

#include "argumentchecks.h"
#include "linetime.h"
#include "parametertable.h"
#include "problem.h"
#include "requestlink.h"
#include "settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace pelx {

inline constexpr int kInterruptPollMs = 20; // milliseconds: how soon an interrupt ends a wait
// Milliseconds that a request which got no answer at all listens on, at least, to tell a slow
// board (its answer comes after all) from a silent one.
inline constexpr int kLateAnswerWaitMs = 1000;

// The four inputs as active (true) or not.
struct InputStates
{
    bool in3 = false;
    bool in4 = false;
    bool i1 = false;
    bool i2 = false;
};

// The motion commands, which the board answers without a layout the rules read.
enum class Motion : std::uint8_t { Run, Stop, Forward, Reverse };

// The board's switched outputs: its LEDs and the open-collector outputs OC1..OC3.
enum class Output : std::uint8_t { Led, Oc1, Oc2, Oc3 };

// The answer to a command whose answer is not interpreted.
struct ReplyResult
{
    std::optional<Problem> problem;
    QByteArray reply; // the reply itself, without the bytes skipped in front of it
};

struct InputsResult
{
    std::optional<Problem> problem;
    int pairsRead = 0; // IN3/IN4 first, then I1/I2: how many of the two were read
    InputStates inputs;
};

struct BlockResult
{
    std::optional<Problem> problem;
    ParameterValues values;
};

// What `set` and `restore` did. Each part is there once the run got that far.
struct ChangeResult
{
    std::optional<Problem> problem;
    std::optional<ParameterValues> before;   // the block read before anything was sent
    QStringList sent;                        // the commands sent, in order (SetId last, when sent)
    QStringList notSent;                     // the commands not sent because the run stopped
    ParameterValues wanted;                  // what was meant to be on the board
    std::optional<ParameterValues> readBack; // the block read after sending
    QList<ParameterKey> mismatches;          // the values the board did not take
    std::optional<bool> saved;               // with save: whether the board acknowledged it
    std::optional<int> newId;                // with the ID: the ID the board has now
};

struct IdResult
{
    std::optional<Problem> problem;
    int id = 0; // the ID of the one board that answered cleanly, twice alike
};

struct SetIdResult
{
    std::optional<Problem> problem;
    std::optional<int> oldId;        // the ID before, when one board answered
    std::optional<QStringList> sent; // once SetId was tried: "SetId" when it went out
};

// What one ID of a scan showed.
struct ScanStep
{
    enum class Kind : std::uint8_t {
        Silent,     // nothing came
        Found,      // one board, its parameter block in `values`
        OtherId,    // a block naming another ID: not counted
        Incomplete, // the answer was cut short
        Clash,      // an answer that stayed garbled: perhaps two boards with this ID
        Disagree,   // blocks came, but no two copies agreed: a garbling line, or a clash
        Slow,       // scan(): the block came only after the wait (a later step's `slow`)
        Stopped,    // an interrupt or a failed port ended the scan here: see `problem`
    };
    int id = 0;
    Kind kind = Kind::Silent;
    ParameterValues values;         // Found
    QString message;                // OtherId, Incomplete, Clash, Disagree, Slow: one line
    std::optional<Problem> problem; // Stopped
    // IDs scanned before that sent nothing, whose blocks turned up now (waiting before this
    // ID's frame, or in its answer): boards that answered only after the wait.
    QList<int> slow;
};

struct ScannedBoard
{
    int id = 0;
    ParameterValues values;
};

struct ScanResult
{
    std::optional<Problem> problem;
    QList<ScannedBoard> boards;
    QList<int> clashes;
    QList<int> incomplete;
    QList<int> disagree;
    QList<int> slow;
    std::chrono::milliseconds elapsed{0};
};

// What a set or restore reached, as it happens.
enum class ChangeStep : std::uint8_t {
    NothingToChange, // set: every value is on the board already
    Sent,            // one setting sent and answered: `value` is its ParameterCommand
    Verified,        // the read-back agrees with every value sent
    IdChanged,       // the board took the new ID `value`
    Saved,           // the board acknowledged SaveParameters
};

// A scan's verdict once every ID was tried: what is wrong, first the faults that can hide a
// board (a clash, copies that disagree, an answer cut short, a slow board), or that no board
// answered; empty when each board answered cleanly.
std::optional<Problem> ScanVerdict(const ScanResult &result);

// The parameter file a backup writes: `values` as read from the board `id` on `device`, with
// the program "pelx" and the time now as its source.
QByteArray BackupText(const ParameterValues &values, const QString &device, int id);

// `bytes` as upper-case hex pairs separated by blanks: "FF EF 01".
QString SpacedHex(const QByteArray &bytes);

class Board
{
public:
    struct Callbacks
    {
        std::function<void(const QString &)> trace;  // every frame, chunk, retry and skip
        std::function<void(const QString &)> notice; // a message for the user as it happens
        std::function<void(ChangeStep, int value)> changed;
    };

    // Uses `link`, which must outlive this object; its port must be open before the first
    // operation.
    explicit Board(RequestLink &link);

    // The addressed board (0..255, not 189 or 190); 1 to start.
    void setAddress(int id);
    int address() const { return m_id; }
    // The wait for each answer, and further tries of a request that can be tried again.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setRetries(int retries) { m_retries = retries; }
    // Whether the parameter block is taken once instead of until two copies agree.
    void setOnce(bool once) { m_once = once; }
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Called before each frame and every kInterruptPollMs while waiting: the name of what
    // interrupts ("SIGINT"), or empty while nothing does. Once it has named one, the wait ends
    // and no further frame is sent.
    void setInterruptCheck(std::function<QString()> check) { m_interruptCheck = std::move(check); }
    // What interrupted, or empty.
    QString interruption() const { return m_interruption; }
    // Takes up work after an interrupt: what interrupted is forgotten, and the next frame asks
    // the check afresh. For a front end whose interrupt ends one call and not the program (the
    // Python module's Ctrl+C); without it the Board sends nothing more once interrupted.
    void resume() { m_interruption.clear(); }
    // The further tries taken so far.
    int retriesTaken() const { return m_retriesTaken; }

    ReplyResult move(Motion motion); // Run, Forward and Reverse are never repeated
    ReplyResult queryDone();
    ReplyResult setOutput(Output output, bool on);
    InputsResult readInputs();
    // The parameter block, kept once two copies agree (or the first, with setOnce).
    BlockResult readParameters();
    // Reads the block, merges `given`, sends only the settings whose frames change, reads back
    // and compares; then SaveParameters with `save`. Every value is checked before anything is
    // sent (CheckSettings).
    ChangeResult set(const QList<std::pair<ParameterKey, double>> &given, bool save);
    // Reads the block (nothing is sent when the board does not answer), sends every setting of
    // `wanted`, reads back and compares; with `withId` (after checking that exactly this one
    // board answers ReadId) gives it the ID of `wanted`; then SaveParameters with `save`.
    ChangeResult restore(const ParameterValues &wanted, bool withId, bool save);
    // ReadId, which every board answers: the ID of the one board that answered cleanly, twice
    // alike.
    IdResult readId();
    // SetId `newId` after ReadId found exactly one board (or with `force` in any case when the
    // check found none or several), then ReadId to check it. Afterwards the address is the new
    // ID.
    SetIdResult setId(int newId, bool force);
    // ReadParameters to `id` until two copies agree: what that ID shows. The address is left as
    // it was. A block of an ID scanned shortly before that sent nothing is told in `slow`.
    ScanStep scanId(int id);
    // Starts a scan: the IDs found silent before are forgotten, so that no block seen in this
    // scan is taken for a slow answer of theirs. scan calls it; a front end that scans ID by ID
    // calls it before the first.
    void beginScan() { m_silentIds.clear(); }
    // Adds what scanId showed to `result`, as scan does: first a Slow step for each board it
    // tells was slow, then the step itself, each handed to `after`. For a front end that scans
    // ID by ID, and then takes ScanVerdict.
    void tally(ScanResult &result, const ScanStep &step,
               const std::function<void(const ScanStep &)> &after) const;
    // scanId for each of `ids` in turn, until an interrupt or a failed port; `before` is
    // called with each index before it is tried, `after` with what it showed.
    ScanResult scan(const QList<int> &ids, const std::function<void(qsizetype)> &before,
                    const std::function<void(const ScanStep &)> &after);

private:
    using Sender = std::function<SendResult(Module1 &)>;

    // What a request asks, for the trace and the messages: the command ("ReadParameters", "the
    // IN3/IN4 read") and the ID it is addressed to (none for the identity frames).
    struct Request
    {
        QString name;
        std::optional<int> id;
        QString label() const; // "ReadParameters to ID 1"
        QString from() const;  // "from ID 1 to ReadParameters", "to ReadId"
    };
    // A block read: the values once the copies agreed, else what the last answer was.
    struct BlockRead
    {
        std::optional<ParameterValues> values;
        std::optional<Problem> problem;
        Answer last;
        QList<int> named;       // the IDs named by blocks for other IDs, waiting or answered
        bool disagreed = false; // copies came but never two alike
    };

    bool interrupted();
    Answer await(RequestReply *reply);
    // Starts the tries of one request: a late answer is told apart from a silent board only
    // within them.
    void firstTry();
    Answer ask(const Request &request, const Sender &send, Listen listen = Listen::UntilAnswered);
    Answer askRetrying(const Request &request, const Sender &send);
    void countRetry(const Request &request, const Answer &answer);
    std::optional<Problem> judge(const Request &request, const Answer &answer);
    // Listens on for a while after a request got nothing: whether an answer comes after all.
    bool answersLate();
    Problem interruptedProblem(const QString &doing) const;
    ReplyResult notInterpreted(const QString &name, const Sender &send, bool repeatable);
    Sender readParametersSender();
    // The parameter block of the board `id`, kept once two copies agree (the first with
    // `once`). With `silentOnce` an ID that sends nothing is asked once, as in a scan.
    BlockRead readBlock(int id, bool once, bool silentOnce);
    void trace(const QString &text) const;
    void notice(const QString &text) const;
    void changed(ChangeStep step, int value = 0) const;

    // The steps of set and restore; each returns the problem it stopped with.
    std::optional<Problem> sendSettings(const QString &operation,
                                        const QList<ParameterCommand> &settings,
                                        ChangeResult &result);
    std::optional<Problem> verify(ChangeResult &result);
    std::optional<Problem> save(ChangeResult &result);
    std::optional<Problem> changeId(int newId, ChangeResult *result);
    IdResult probeId();
    IdResult probeIdOnce();

    RequestLink &m_link;
    int m_id = 1;
    std::chrono::milliseconds m_timeout = DefaultTimeout();
    int m_retries = kDefaultRetries;
    bool m_once = false;
    Callbacks m_callbacks;
    std::function<QString()> m_interruptCheck;
    QString m_interruption;
    QString m_what; // the request being traced
    int m_retriesTaken = 0;
    bool m_lastSilent = false; // the last try of this request got nothing
    bool m_lateAnswer = false; // ... and its answer came later, before the next try
    bool m_scanning = false;   // a silent ID is the rule: no listening on after it
    QList<int> m_silentIds;    // the last IDs scanned that sent nothing
};

} // namespace pelx
