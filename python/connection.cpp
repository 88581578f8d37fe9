// SPDX-License-Identifier: MIT
#include "connection.h"

#include "connect.h"
#include "mscomm.h"
#include "porttext.h"
#include "requestlink.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <mutex>
#include <set>

namespace pelx::python {

namespace {

// The devices the Boards of this process hold open. The system would let a second open of the
// same device through (the lock is per process), and two Boards on one line would take each
// other's answers.
std::mutex g_claimsMutex;
std::set<QString> g_claims;

// The name by which two Boards would see that they hold the same device: links resolved.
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

} // namespace

Failure::Failure(Kind kind, const QString &message, QByteArray bytes)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_bytes(std::move(bytes))
{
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

Connection::Connection(const Options &options, std::function<bool()> poll)
    : m_poll(std::move(poll))
{
    call([&] { openOnThread(options); });
}

void Connection::call(const std::function<void()> &job)
{
    m_interrupted = false;
    m_thread.run(job, [this] {
        if (m_poll && m_poll())
            m_interrupted = true;
        return m_interrupted.load();
    });
}

Connection::~Connection()
{
    close();
}

void Connection::openOnThread(const Options &options)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString port = options.port.isEmpty() ? env.value(QStringLiteral("PELX_PORT"))
                                                : options.port;
    if (port.trimmed().isEmpty())
        throw Failure(Failure::Kind::Refused,
                      QStringLiteral("no port: give one (a number, or a device such as "
                                     "/dev/ttyUSB0), or set PELX_PORT: nothing sent"));
    const auto typed = ReadPortText(port, env);
    if (!looksLikeDevice(port) && typed && typed->number && *typed->number < 1)
        throw Failure(Failure::Kind::Refused,
                      QStringLiteral("port %1: port numbers start at 1 (or give a device such "
                                     "as /dev/ttyUSB0): nothing sent")
                          .arg(port));
    if (looksLikeDevice(port) && !NamesDevice(port))
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: no such serial device").arg(port));
    if (!typed)
        throw Failure(Failure::Kind::Refused,
                      QStringLiteral("port %1: port number out of range (-32768 to 32767): "
                                     "nothing sent")
                          .arg(port));

    const QString name = claimName(typed->device);
    if (!claim(name))
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: another pelx.Board of this program has it "
                                     "open; close that one first, or use it")
                          .arg(typed->device));
    auto comm = std::make_unique<MSComm>();
    const ConnectResult r = Connect(*comm, port);
    if (r.outcome != ConnectResult::Outcome::Opened) {
        release(name);
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: %2")
                          .arg(r.device.isEmpty() ? port : r.device,
                               ExplainOpenFailure(r.device, r.reason)));
    }
    m_claim = name;
    m_device = r.device;
    m_link = std::make_unique<RequestLink>(*comm);
    m_comm = std::move(comm);
    m_open = true;
}

void Connection::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The objects go on the thread they were made on, and the port with them.
    m_thread.run([this] {
        m_link.reset();
        m_comm.reset();
    });
    release(m_claim);
}

} // namespace pelx::python
