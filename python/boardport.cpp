// SPDX-License-Identifier: MIT
// The port of a Python Board: the options checked, the port opened as pelx opens it and held,
// the operations run on the port's thread, and the problems they end with made failures.

#include "boardport.h"

#include "connect.h"
#include "linetime.h"
#include "mscomm.h"
#include "porttext.h"
#include "refusaltext.h"
#include "requestlink.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <mutex>
#include <set>

namespace pelx::python {

namespace {

constexpr int kMaxTimeoutMs = 60000; // milliseconds, as pelx takes --timeout
constexpr int kMaxRetries = 10;      // as pelx takes --retries

// The devices the Boards of this process hold open. The system lets a second open of the same
// device through (its lock is per process), and two Boards on one line would take each
// other's answers.
std::mutex g_claimsMutex;
std::set<QString> g_claims;

// The name by which two Boards see that they hold the same device: links resolved.
QString claimName(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

bool claim(const QString &name)
{
    const std::scoped_lock lock(g_claimsMutex);
    return g_claims.insert(name).second;
}

void release(const QString &name)
{
    const std::scoped_lock lock(g_claimsMutex);
    g_claims.erase(name);
}

// Whether the port text is a device rather than a port number, as pelx reads --port.
bool looksLikeDevice(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    return !(c.isDigit() || c == u'+' || c == u'-' || c == u'.' || c == u'&');
}

// pelx's messages name its options; a Board's user knows them as its arguments.
QString boardWords(QString message)
{
    static const std::pair<const char *, const char *> kWords[] = {
        {"--timeout", "timeout_ms"}, {"--retries", "retries"},  {"--id ", "id="},
        {"--with-id", "with_id"},    {"--force", "force=True"}, {"set-id", "set_id"},
    };
    for (const auto &[option, argument] : kWords)
        message.replace(QLatin1String(option), QLatin1String(argument));
    return message;
}

// Why `id` cannot be addressed, or empty when it can.
std::optional<QString> idProblem(int id)
{
    if (id < 0 || id > 255)
        return QStringLiteral("id %1 out of range (%2): nothing sent")
            .arg(id)
            .arg(RangeText(Field::DeviceId));
    if (IsIdentityCode(id))
        return IdentityCodeText(id);
    return std::nullopt;
}

} // namespace

Failure::Failure(Kind kind, const QString &message, QByteArray bytes, std::optional<int> id)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_bytes(std::move(bytes)), m_id(id)
{
}

Failure BoardPort::refused(const QString &message) const
{
    return Failure(Failure::Kind::Refused, message, {}, m_id);
}

int Failure::status() const
{
    switch (m_kind) {
    case Kind::Refused:
        return 2;
    case Kind::PortError:
        return 3;
    case Kind::NoAnswer:
    case Kind::WrongAnswer:
    case Kind::Other:
    case Kind::Interrupted:
        break;
    }
    return 1;
}

BoardPort::BoardPort(const Options &options, std::function<bool()> poll) : m_poll(std::move(poll))
{
    // Checked before the port is opened, as pelx checks its options.
    if (const auto why = idProblem(options.id))
        throw Failure(Failure::Kind::Refused, *why);
    m_id = options.id;
    if (options.retries < 0 || options.retries > kMaxRetries)
        throw refused(QStringLiteral("retries %1 out of range (0 to %2): nothing sent")
                          .arg(options.retries)
                          .arg(kMaxRetries));
    if (options.timeout &&
        (options.timeout->count() < 1 || options.timeout->count() > kMaxTimeoutMs))
        throw refused(QStringLiteral("timeout_ms %1 out of range (1 to %2): nothing sent")
                          .arg(options.timeout->count())
                          .arg(kMaxTimeoutMs));
    m_timeout = options.timeout.value_or(DefaultTimeout());
    m_retries = options.retries;
    m_thread.run([&] { openOnThread(options); });
}

BoardPort::~BoardPort()
{
    close();
}

void BoardPort::openOnThread(const Options &options)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString port =
        options.port.isEmpty() ? env.value(QStringLiteral("PELX_PORT")) : options.port;
    if (port.trimmed().isEmpty())
        throw refused(QStringLiteral("no port: give one (a number, or a device such as %1), or "
                                     "set PELX_PORT: nothing sent")
                          .arg(ExamplePortName()));
    const auto typed = ReadPortText(port, env);
    if (!looksLikeDevice(port) && typed && typed->number && *typed->number < 1)
        throw refused(QStringLiteral("port %1: port numbers start at 1 (or give a device such "
                                     "as %2): nothing sent")
                          .arg(port, ExamplePortName()));
    if (looksLikeDevice(port) && !NamesDevice(port))
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: no such serial device").arg(port), {}, m_id);
    if (!typed)
        throw refused(QStringLiteral("port %1: port number out of range (-32768 to 32767): "
                                     "nothing sent")
                          .arg(port));

    const QString name = claimName(typed->device);
    if (!claim(name))
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: another pelx.Board of this program has it "
                                     "open; close that one first, or use it")
                          .arg(typed->device),
                      {}, m_id);
    auto comm = std::make_unique<MSComm>();
    const ConnectResult r = Connect(*comm, port);
    if (r.outcome != ConnectResult::Outcome::Opened) {
        release(name);
        throw Failure(
            Failure::Kind::PortError,
            QStringLiteral("cannot open %1: %2")
                .arg(r.device.isEmpty() ? port : r.device, ExplainOpenFailure(r.device, r.reason)),
            {}, m_id);
    }
    m_claim = name;
    m_device = r.device;
    m_comm = std::move(comm);
    renewBoard();
    m_open = true;
}

void BoardPort::renewBoard()
{
    // The board before the link: its connections to the link go with the link.
    m_board.reset();
    m_link = std::make_unique<RequestLink>(*m_comm);
    m_board = std::make_unique<Board>(*m_link);
    m_board->setAddress(m_id);
    m_board->setTimeout(m_timeout);
    m_board->setRetries(m_retries);
    m_board->setCallbacks(
        {.trace = {}, .notice = [this](const QString &text) { m_notices << text; }, .changed = {}});
    // Read on the port's thread before each frame and while it waits; set by the poll on the
    // caller's.
    m_board->setInterruptCheck(
        [this] { return m_interrupted ? QStringLiteral("a signal") : QString(); });
}

void BoardPort::setAddress(int id)
{
    if (const auto why = idProblem(id))
        throw Failure(Failure::Kind::Refused, *why, {}, m_id);
    m_id = id;
    if (m_open)
        m_thread.run([this, id] { m_board->setAddress(id); });
}

void BoardPort::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The objects go on the thread they were made on, and the port with them.
    m_thread.run([this] {
        m_board.reset();
        m_link.reset();
        m_comm.reset();
    });
    release(m_claim);
}

void BoardPort::checkTimeout(int answerBytes) const
{
    // An answer is handed over once it has crossed the line and the line has then been quiet
    // for the port's quiet time; a shorter wait would cut every answer and call it missing.
    const int line = LineMs(kFrameBytes + answerBytes);
    const int quiet = m_comm->quietTime().ms;
    if (m_timeout.count() >= line + quiet)
        return;
    throw refused(QStringLiteral("timeout_ms %1 is too short for a %2-byte answer: at least %3 "
                                 "ms (%4 ms of line time for the frame and the answer at 9600 "
                                 "baud, and %5 ms of quiet line that ends a reply on %6): nothing "
                                 "sent to ID %7")
                      .arg(m_timeout.count())
                      .arg(answerBytes)
                      .arg(line + quiet)
                      .arg(line)
                      .arg(quiet)
                      .arg(m_device)
                      .arg(m_id));
}

void BoardPort::operate(int answerBytes, const std::function<std::optional<Problem>(Board &)> &job)
{
    if (!m_open)
        throw refused(QStringLiteral("the Board on %1 is closed: nothing sent").arg(m_device));
    m_notices.clear();
    m_interrupted = false;
    std::optional<Problem> problem;
    m_thread.run(
        [&] {
            // A board operation that was interrupted stays so: the next gets a fresh one, with
            // the retries it took carried over.
            if (!m_board->interruption().isEmpty()) {
                const int taken = m_retriesTaken;
                renewBoard();
                m_retriesBefore = taken;
            }
            checkTimeout(answerBytes);
            problem = job(*m_board);
            m_id = m_board->address();
            m_retriesTaken = m_retriesBefore + m_board->retriesTaken();
        },
        [this] {
            if (m_poll && m_poll())
                m_interrupted = true;
            return m_interrupted.load();
        });
    if (problem)
        throw failure(*problem);
}

Failure BoardPort::failure(const Problem &problem) const
{
    Failure::Kind kind = Failure::Kind::Other;
    switch (problem.kind) {
    case Problem::Kind::NoAnswer:
        kind = Failure::Kind::NoAnswer;
        break;
    case Problem::Kind::WrongAnswer:
        kind = Failure::Kind::WrongAnswer;
        break;
    case Problem::Kind::Refused:
        kind = Failure::Kind::Refused;
        break;
    case Problem::Kind::PortFailed:
        kind = Failure::Kind::PortError;
        break;
    case Problem::Kind::Interrupted:
        kind = Failure::Kind::Interrupted;
        break;
    }
    // The notices tell what a failure left (the values the board did not take), and so do the
    // lines after it (what was sent and what not).
    QStringList parts{problem.message};
    parts << m_notices << problem.after;
    QString message = boardWords(parts.join(QStringLiteral("; ")));
    return Failure(kind, message, problem.bytes, m_id);
}

} // namespace pelx::python
