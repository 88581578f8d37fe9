// SPDX-License-Identifier: MIT
// The port of a Python Board: the options checked, the port opened as pelx opens it and held,
// the operations run on the port's thread, and the problems they end with made failures.

#include "boardport.h"

#include "commandline.h"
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

// pelx's messages name its options and point to its help; a Board's user knows the options
// as its arguments, and finds the keys in the message itself.
QString boardWords(QString message)
{
    static const QList<std::pair<QString, QString>> kWords = [] {
        QStringList keys;
        for (const ParameterKey k : AllParameterKeys())
            if (k != ParameterKey::DeviceId)
                keys << KeyName(k);
        return QList<std::pair<QString, QString>>{
            {QStringLiteral("--port"), QStringLiteral("port")},
            {QStringLiteral("--timeout"), QStringLiteral("timeout_ms")},
            {QStringLiteral("--retries"), QStringLiteral("retries")},
            {QStringLiteral("--ids"), QStringLiteral("ids")},
            {QStringLiteral("--id "), QStringLiteral("id=")},
            {QStringLiteral("--id:"), QStringLiteral("id:")},
            {QStringLiteral("--with-id"), QStringLiteral("with_id")},
            {QStringLiteral("--force"), QStringLiteral("force=True")},
            {QStringLiteral("set-id"), QStringLiteral("set_id")},
            {QStringLiteral("(see pelx set --help)"),
             QStringLiteral("(the keys are %1)").arg(keys.join(QStringLiteral(", ")))},
        };
    }();
    for (const auto &[option, argument] : kWords)
        message.replace(option, argument);
    return message;
}

// A refusal of the checks both front ends make, in a Board's words: each says that nothing was
// sent, and to which ID when the Board addresses one.
QString refusalWords(const Problem &problem, std::optional<int> id = std::nullopt)
{
    QString message = boardWords(problem.message);
    if (!message.endsWith(QLatin1String("nothing sent")))
        message += QStringLiteral(": nothing sent");
    if (id)
        message += QStringLiteral(" to ID %1").arg(*id);
    return message;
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

Failure BoardPort::refusal(const Problem &problem) const
{
    return refused(refusalWords(problem, m_id));
}

int Failure::status() const
{
    switch (m_kind) {
    case Kind::Refused:
        return cli::kExitUsage;
    case Kind::PortError:
        return cli::kExitPort;
    case Kind::NoAnswer:
    case Kind::WrongAnswer:
    case Kind::Other:
    case Kind::Interrupted:
        break;
    }
    return cli::kExitBoard;
}

BoardPort::BoardPort(const Options &options, std::function<bool()> poll) : m_poll(std::move(poll))
{
    // Checked before the port is opened, as pelx checks its options.
    const auto id = CheckAddress(QString::number(options.id));
    if (const Problem *problem = std::get_if<Problem>(&id))
        throw Failure(Failure::Kind::Refused, refusalWords(*problem));
    m_id = std::get<int>(id);
    const auto retries = CheckRetries(QString::number(options.retries));
    if (const Problem *problem = std::get_if<Problem>(&retries))
        throw refusal(*problem);
    m_retries = std::get<int>(retries);
    m_timeout = DefaultTimeout();
    if (options.timeout) {
        const auto timeout = CheckTimeout(QString::number(options.timeout->count()));
        if (const Problem *problem = std::get_if<Problem>(&timeout))
            throw refusal(*problem);
        m_timeout = std::get<std::chrono::milliseconds>(timeout);
    }
    m_thread.run([&] { openOnThread(options); });
}

BoardPort::~BoardPort()
{
    close();
}

void BoardPort::openOnThread(const Options &options)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString port = PortTextOrVariable(
        options.port.isEmpty() ? std::nullopt : std::optional(options.port), env);
    if (const auto problem = CheckPortGiven(port))
        throw refusal(*problem);
    if (const auto problem = CheckPortName(port, env))
        throw problem->kind == Problem::Kind::Refused ? refusal(*problem) : failure(*problem);
    const auto typed = ReadPortText(port, env);
    Q_ASSERT(typed); // CheckPortName refuses a number out of range

    const QString name = claimName(typed->device);
    if (!claim(name))
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: another pelx.Board of this program has it "
                                     "open; close that one first, or use it")
                          .arg(typed->device),
                      {}, m_id);
    auto comm = std::make_unique<MSComm>();
    const ConnectResult r = Connect(*comm, port);
    if (const auto problem = ConnectProblem(r, port)) {
        release(name);
        throw failure(*problem);
    }
    m_claim = name;
    m_device = r.device;
    m_comm = std::move(comm);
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
    m_open = true;
}

void BoardPort::setAddress(int id)
{
    const auto checked = CheckAddress(QString::number(id));
    if (const Problem *problem = std::get_if<Problem>(&checked))
        throw refusal(*problem);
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

void BoardPort::operate(const QString &name, bool readsBlock,
                        const std::function<std::optional<Problem>(Board &)> &job)
{
    if (!m_open)
        throw refused(QStringLiteral("the Board on %1 is closed: nothing sent").arg(m_device));
    m_notices.clear();
    m_interrupted = false;
    std::optional<Problem> problem;
    m_thread.run(
        [&] {
            // A Ctrl+C ended the call before, not the Board.
            m_board->resume();
            if (const auto tooShort = CheckTimeoutFor(m_timeout, name, readsBlock, *m_comm))
                throw refusal(*tooShort);
            problem = job(*m_board);
            m_id = m_board->address();
            m_retriesTaken = m_board->retriesTaken();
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
