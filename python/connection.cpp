// SPDX-License-Identifier: MIT
#include "connection.h"

#include "connect.h"
#include "mscomm.h"
#include "porttext.h"
#include "requestlink.h"

#include "commandline.h"
#include "commandcodes.h"
#include "commandhandlers.h"
#include "refusaltext.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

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
    // insert() reports false in `second` when the name is already there, so test and claim are one
    // step under the lock and two threads cannot both win the same device.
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
    // The first character decides: "3", "-1" and "&H2" are left to be read as numbers,
    // "/dev/ttyUSB0" and "COM3" are devices.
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
    // Reset before the job is queued, so an interrupt left over from an earlier call does not stop
    // this one.
    m_interrupted = false;
    m_thread.run(job, [this] {
        // m_poll runs on the calling thread; the atomic flag carries its verdict to the job, which
        // run() still waits for after an interrupt.
        if (m_poll && m_poll())
            m_interrupted = true;
        return m_interrupted.load();
    });
}

Connection::~Connection()
{
    // Runs while m_thread is still alive, so link and port are deleted there rather than by the
    // member destructors on the caller's thread.
    close();
}

void Connection::openOnThread(const Options &options)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PELX_PORT counts only when the option is empty. An option of spaces alone is not empty, so
    // it is refused below rather than replaced by the variable.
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
        // m_open is still false here, so close() would not do it: without this the name would stay
        // claimed and later tries in this process would be turned away.
        release(name);
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("cannot open %1: %2")
                          .arg(r.device.isEmpty() ? port : r.device,
                               ExplainOpenFailure(r.device, r.reason)));
    }
    m_claim = name;
    m_device = r.device;
    m_id = options.id;
    m_timeout = options.timeout.value_or(cli::DefaultTimeout());
    m_retries = options.retries;
    // The link is built on the MSComm before the pointer moves to m_comm; the move changes the
    // owner, not the object's address.
    m_link = std::make_unique<RequestLink>(*comm);
    m_comm = std::move(comm);
    m_open = true;
}

// The tries run on the port's thread and leave the last Answer in `a`; the calling thread then
// turns it into the answer's bytes or a Failure. With m_retries 2, a repeatable command goes out
// at most three times, any other at most once.
QByteArray Connection::notInterpreted(const QString &command,
                                      const std::function<SendResult(Module1 &)> &send,
                                      bool repeatable)
{
    if (!m_open)
        throw Failure(Failure::Kind::Refused, QStringLiteral("the Board is closed"));
    const QString what = QStringLiteral("%1 to ID %2").arg(command).arg(m_id);
    Answer a;
    call([&] {
        m_link->setDeviceIdText(QString::number(m_id));
        for (int tries = 0;; ++tries) {
            if (m_interrupted)
                throw Failure(Failure::Kind::Interrupted,
                              QStringLiteral("interrupted before sending %1").arg(what));
            const std::unique_ptr<RequestReply> reply(
                m_link->request(send, Awaited::AnyReply, m_timeout));
            // A reply may be finished on return; a loop started then could wait for a signal that
            // has already passed.
            if (!reply->isFinished()) {
                QEventLoop loop;
                QObject::connect(reply.get(), &RequestReply::finished, &loop, &QEventLoop::quit);
                QTimer poll;
                // The nested loop cannot see the flag change by itself, so this timer looks every
                // 20 ms and cancels the request on the thread the link lives on.
                QObject::connect(&poll, &QTimer::timeout, [this] {
                    if (m_interrupted)
                        m_link->cancel();
                });
                poll.start(BoardThread::kPollInterval);
                loop.exec();
            }
            a = reply->result();
            // Only silence or a wrong answer leads to another try; an interrupt, a refused send or
            // a lost port ends the loop.
            const bool again = !a.interrupted && a.sent.sent() && a.portLost.isEmpty() &&
                               !a.answered && repeatable && tries < m_retries;
            if (!again)
                break;
        }
    });
    // The order of these tests matters: a request that was interrupted or never sent can also lack
    // chunks, and would pass for a silent board if that were asked first.
    if (a.interrupted)
        throw Failure(Failure::Kind::Interrupted,
                      QStringLiteral("interrupted while waiting for the answer to %1").arg(what));
    if (!a.sent.sent())
        throw Failure(RefusedForRange(*a.sent.refusal) ? Failure::Kind::Refused
                                                       : Failure::Kind::PortError,
                      DescribeRefusal(*a.sent.refusal));
    if (!a.portLost.isEmpty())
        throw Failure(Failure::Kind::PortError,
                      QStringLiteral("the port was lost while waiting for the answer to %1 (%2): "
                                     "check the adapter and its cable")
                          .arg(what, a.portLost));
    if (a.chunks.isEmpty())
        throw Failure(Failure::Kind::NoAnswer, QStringLiteral("no answer to %1 within %2 ms")
                                                   .arg(what)
                                                   .arg(m_timeout.count()));
    if (!a.answered)
        throw Failure(Failure::Kind::WrongAnswer,
                      QStringLiteral("the answer to %1 is wrong: %2: %3")
                          .arg(what, DescribeVerdict(a.verdict),
                               QString::fromLatin1(a.bytes().toHex(' ').toUpper())),
                      a.bytes());
    // Cuts the answer out of all that came in: with skipped 2 and length 5, bytes 2 to 6 are
    // returned.
    return a.bytes().mid(a.verdict.skipped, a.verdict.length);
}

QByteArray Connection::move(Motion motion)
{
    switch (motion) {
    case Motion::Run:
        // No repeat: a missing answer does not tell whether the board has already acted.
        return notInterpreted(QStringLiteral("Run"), [](Module1 &m) { return m.SendRun(3); },
                              false);
    case Motion::Stop:
        return notInterpreted(QStringLiteral("Stop"), [](Module1 &m) { return m.SendStop(3); },
                              true);
    case Motion::Forward:
        return notInterpreted(QStringLiteral("Forward"),
                              [](Module1 &m) { return m.SendForward(3); }, false);
    case Motion::Reverse:
        return notInterpreted(QStringLiteral("Reverse"),
                              [](Module1 &m) { return m.SendReverse(3); }, false);
    }
    return {};
}

QByteArray Connection::setOutput(int output, bool on)
{
    std::uint8_t function = on ? code::kIoLedOn : code::kIoLedOff;
    QString name = QStringLiteral("LED");
    if (output > 0) {
        // On and off codes alternate from kIoOc1On: OC2 off lies 2 * (2 - 1) + 1 = 3 above it.
        function = static_cast<std::uint8_t>(code::kIoOc1On + 2 * (output - 1) + (on ? 0 : 1));
        name = QStringLiteral("OC%1").arg(output);
    }
    return notInterpreted(QStringLiteral("%1 %2").arg(name, on ? u"on" : u"off"),
                          [function](Module1 &m) { return IoButtonClick(m, function); }, true);
}

QByteArray Connection::queryDone()
{
    return notInterpreted(QStringLiteral("QueryDone"), &Command32Click, true);
}

void Connection::close()
{
    if (!m_open)
        return;
    // Cleared first, so the destructor's close() after an explicit one returns early and does not
    // release a name that another Board may have claimed since.
    m_open = false;
    // The objects go on the thread they were made on, and the port with them.
    m_thread.run([this] {
        m_link.reset();
        m_comm.reset();
    });
    // Released last, once the port is gone, so no other Board can claim the device while it is
    // still open here.
    release(m_claim);
}

} // namespace pelx::python
