// SPDX-License-Identifier: MIT
#include "program.h"

#include "commandcodes.h"
#include "commandhandlers.h"
#include "connect.h"
#include "fieldconversions.h"
#include "framemeaning.h"
#include "interrupts.h"
#include "parameterfile.h"
#include "parameterfilecheck.h"
#include "atomicfile.h"
#include "refusaltext.h"
#include "regularfile.h"
#include "terminal.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace pelx::cli {

namespace {

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString hex(const Frame &frame)
{
    return hex(QByteArray(reinterpret_cast<const char *>(frame.data()),
                          static_cast<qsizetype>(frame.size())));
}

// The parameters as the parameter file writes them: numbers, and the direction as a word.
QJsonObject parametersJson(const ParameterValues &values)
{
    QJsonObject o;
    for (const ParameterKey key : AllParameterKeys()) {
        if (key == ParameterKey::Direction)
            o.insert(KeyName(key), ValueText(values, key));
        else
            o.insert(KeyName(key), Value(values, key));
    }
    return o;
}

QJsonValue valueJson(const ParameterValues &values, ParameterKey key)
{
    if (key == ParameterKey::Direction)
        return ValueText(values, key);
    return Value(values, key);
}

// The one line `scan` prints for a board.
QString summary(const ParameterValues &v)
{
    return QStringLiteral("subdivision %1, step angle %2, distance %3, %4, start %5 Hz, ramp "
                          "%6 Hz, speed %7 RPM, modes homing %8, run %9, stop %10, trigger %11")
        .arg(DecimalText(v.subdivision), DecimalText(v.stepAngle), DecimalText(v.distance),
             v.forward ? QStringLiteral("forward") : QStringLiteral("reverse"),
             DecimalText(v.startFrequency), DecimalText(v.ramp), DecimalText(v.speed),
             DecimalText(v.homing), DecimalText(v.runMode))
        .arg(DecimalText(v.stopMode), DecimalText(v.triggerMode));
}

// The line time of `bytes` bytes at 9600 baud, 10 bits each, in whole milliseconds rounded up.
int lineMs(int bytes)
{
    constexpr int kBitsPerByte = 10;
    constexpr int kBaud = 9600;
    return (bytes * kBitsPerByte * 1000 + kBaud - 1) / kBaud;
}

constexpr int kFrameBytes = 10;
// The answers whose length the protocol does not give are taken as long as a frame, as the
// board sends them.
constexpr int kShortAnswerBytes = 10;

// Whether another try can help: the frame went out, the port still works, and the answer did
// not come or was not accepted.
bool retryable(const Answer &a)
{
    return !a.interrupted && a.sent.sent() && a.portLost.isEmpty() && !a.answered;
}

// Runs the events until `reply` has finished, and returns its answer; deletes the reply.
Answer waitFor(RequestReply *reply)
{
    const std::unique_ptr<RequestReply> owned(reply);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &RequestReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply->result();
}

// The commands whose answer is the parameter block.
bool readsBlock(const QString &command)
{
    for (const char *c : {"read", "set", "backup", "restore", "scan"})
        if (command == QLatin1String(c))
            return true;
    return false;
}

// The two values in byte 2 that make a frame an identity frame instead of an addressed one.
constexpr int kIdentityCodes[] = {code::SetId, code::ReadId};

bool isIdentityCode(int id)
{
    return std::find(std::begin(kIdentityCodes), std::end(kIdentityCodes), id) !=
           std::end(kIdentityCodes);
}

QString identityCodeText(int id)
{
    return QStringLiteral("ID %1 (%2) cannot be used: in byte 2 it is the code of %3, which "
                          "every board on the line obeys")
        .arg(id)
        .arg(HexText(static_cast<std::uint8_t>(id)))
        .arg(id == code::SetId ? QStringLiteral("SetId") : QStringLiteral("ReadId"));
}

// Whether the port text names a device rather than a port number.
bool looksLikeDevice(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1String("./")) || t.startsWith(QLatin1String("../")))
        return true;
    const QChar c = t.front();
    return !(c.isDigit() || c == u'+' || c == u'-' || c == u'.' || c == u'&');
}

} // namespace

Program::Program(QTextStream &out, QTextStream &err) : m_out(out), m_err(err)
{
    m_clock.start();
    QObject::connect(&m_link, &RequestLink::frameSent, [this](const Frame &f) {
        trace(QStringLiteral("tx %1  %2").arg(hex(f), m_what));
    });
    QObject::connect(&m_link, &RequestLink::chunkReceived,
                     [this](const QByteArray &chunk, const ReplyMeaning &meaning) {
                         trace(QStringLiteral("rx %1  (%2 bytes) %3")
                                   .arg(hex(chunk))
                                   .arg(chunk.size())
                                   .arg(DescribeMeaning(meaning)));
                     });
    QObject::connect(&m_link, &RequestLink::staleDiscarded, [this](const QByteArray &bytes) {
        trace(QStringLiteral("late %1  (%2 bytes waiting before the frame, from an earlier "
                             "answer: discarded)")
                  .arg(hex(bytes))
                  .arg(bytes.size()));
    });
    m_interruptPoll.setInterval(20); // milliseconds: how soon an interrupt ends a wait
    QObject::connect(&m_interruptPoll, &QTimer::timeout, [this] {
        if (PendingInterrupt())
            m_link.cancel();
    });
}

int Program::run(const QStringList &arguments)
{
    if (const auto error = ParseArguments(arguments, m_inv)) {
        m_err << "pelx: " << *error << Qt::endl;
        // An option the parser refused may stand before --json, which is then not read yet.
        if (m_inv.json || arguments.contains(QStringLiteral("--json")) ||
            arguments.contains(QStringLiteral("-j"))) {
            QJsonObject json{{QStringLiteral("ok"), false},
                             {QStringLiteral("status"), kExitUsage},
                             {QStringLiteral("error"), *error}};
            json.insert(u"command", m_inv.command.isEmpty() ? QJsonValue() : m_inv.command);
            int id = 0;
            json.insert(u"id", WholeNumberProblem(m_inv.idText, 0, 255, &id) ? QJsonValue() : id);
            m_out << QJsonDocument(json).toJson(QJsonDocument::Compact) << Qt::endl;
        }
        return kExitUsage;
    }
    if (m_inv.version) {
        m_out << "pelx " << PELX_VERSION << Qt::endl;
        return kExitDone;
    }
    if (m_inv.help) {
        const CommandInfo *c = FindCommand(m_inv.command);
        m_out << (c ? CommandHelp(*c) : GeneralHelp());
        m_out.flush();
        return kExitDone;
    }

    m_json.insert(u"command", m_inv.command);
    m_json.insert(u"id", QJsonValue());
    m_interruptPoll.start();
    int status = execute();
    m_interruptPoll.stop();
    if (status == kExitDone && PendingInterrupt())
        status = fail(interruptedStatus(), QStringLiteral("interrupted by %1 after the last "
                                                          "answer")
                                               .arg(QString::fromLatin1(SignalName(
                                                   PendingInterrupt()))));
    m_json.insert(u"status", status);
    m_json.insert(u"ok", status == kExitDone);
    if (m_retries > 0) {
        m_json.insert(u"retries", m_retries);
        note(QStringLiteral("%1 %2 needed: the line loses or garbles answers")
                 .arg(m_retries)
                 .arg(m_retries == 1 ? QStringLiteral("retry") : QStringLiteral("retries")));
    }
    if (m_inv.save && !m_json.contains(u"saved"))
        m_json.insert(u"saved", false);
    if (m_inv.json)
        m_out << QJsonDocument(m_json).toJson(QJsonDocument::Compact) << Qt::endl;
    m_out.flush();
    m_err.flush();
    return status;
}

int Program::execute()
{
    const QString &c = m_inv.command;
    // Arguments are checked before the port is opened, so a usage error sends nothing.
    const auto arguments = [&](qsizetype n) {
        return m_inv.arguments.size() == n
                   ? 0
                   : fail(kExitUsage,
                          QStringLiteral("%1 takes %2 (see pelx %1 --help)")
                              .arg(c, n == 0 ? QStringLiteral("no arguments")
                                             : QString::fromLatin1(FindCommand(c)->arguments)));
    };
    if (c != QLatin1String("set") && c != QLatin1String("led") && !c.startsWith(u"oc")) {
        const qsizetype wanted = FindCommand(c)->arguments[0] ? 1 : 0;
        if (const int s = arguments(wanted))
            return s;
    }
    if (const int s = checkDeviceId())
        return s;

    if (c == QLatin1String("run"))
        return simpleCommand(QStringLiteral("Run"), [](Module1 &m) { return m.SendRun(3); },
                             false);
    if (c == QLatin1String("stop"))
        return simpleCommand(QStringLiteral("Stop"), [](Module1 &m) { return m.SendStop(3); },
                             true);
    if (c == QLatin1String("forward"))
        return simpleCommand(QStringLiteral("Forward"),
                             [](Module1 &m) { return m.SendForward(3); }, false);
    if (c == QLatin1String("reverse"))
        return simpleCommand(QStringLiteral("Reverse"),
                             [](Module1 &m) { return m.SendReverse(3); }, false);
    if (c == QLatin1String("led") || c.startsWith(u"oc"))
        return onOffCommand();
    if (c == QLatin1String("inputs"))
        return inputs();
    if (c == QLatin1String("done"))
        return simpleCommand(QStringLiteral("QueryDone"), &Command32Click, true);
    if (c == QLatin1String("read"))
        return read();
    if (c == QLatin1String("set"))
        return set();
    if (c == QLatin1String("backup"))
        return backup();
    if (c == QLatin1String("restore"))
        return restore();
    if (c == QLatin1String("scan"))
        return scan();
    if (c == QLatin1String("read-id"))
        return readId();
    if (c == QLatin1String("set-id"))
        return setId();
    Q_ASSERT(false);
    return kExitUsage;
}

int Program::checkDeviceId()
{
    int id = 0;
    if (const auto problem = WholeNumberProblem(m_inv.idText, 0, 255, &id))
        return fail(kExitUsage, QStringLiteral("--id: %1: nothing sent").arg(*problem));
    if (isIdentityCode(id))
        return fail(kExitUsage, QStringLiteral("--id: ") + identityCodeText(id));
    m_id = id;
    m_link.setDeviceIdText(QString::number(m_id));
    m_json.insert(u"id", m_id);
    return kExitDone;
}

int Program::openPort()
{
    const auto typed = ReadPortText(m_inv.port, QProcessEnvironment::systemEnvironment());
    if (!looksLikeDevice(m_inv.port) && typed && typed->number && *typed->number < 1)
        return fail(kExitUsage, QStringLiteral("--port %1: port numbers start at 1 (or give a "
                                               "device such as /dev/ttyUSB0): nothing sent")
                                    .arg(m_inv.port));
    if (looksLikeDevice(m_inv.port) && !NamesDevice(m_inv.port))
        return fail(kExitPort,
                    QStringLiteral("cannot open %1: no such serial device").arg(m_inv.port));
    m_comm.setRtsToggle(m_inv.rtsToggle);
    const ConnectResult r = Connect(m_comm, m_inv.port);
    m_json.insert(u"port", r.device);
    switch (r.outcome) {
    case ConnectResult::Outcome::Opened:
    case ConnectResult::Outcome::AlreadyOpen:
        trace(QStringLiteral("opened %1 at %2").arg(r.device, QString::fromLatin1(kLineSettings)));
        // Tried on all the same: a converter that switches by itself does not need it.
        if (m_comm.rtsKeying() == SerialLine::RtsKeying::Unavailable)
            message(QStringLiteral("--rts-toggle: %1 cannot switch RTS, so a converter switched "
                                   "by RTS sends nothing")
                        .arg(r.device));
        return checkTimeout();
    case ConnectResult::Outcome::OutOfRange:
        return fail(kExitUsage,
                    QStringLiteral("--port %1: port number out of range (-32768 to 32767): "
                                   "nothing sent")
                        .arg(m_inv.port));
    case ConnectResult::Outcome::OpenFailed:
        return fail(kExitPort, QStringLiteral("cannot open %1: %2")
                                   .arg(r.device.isEmpty() ? m_inv.port : r.device,
                                        ExplainOpenFailure(r.device, r.reason)));
    }
    return kExitPort;
}

int Program::checkTimeout()
{
    // An answer is handed over once it has crossed the line and the line has then been quiet
    // for the port's quiet time; a shorter wait cuts every answer and reports it as missing.
    const int answerBytes = readsBlock(m_inv.command) ? code::kParameterBlockSize
                                                      : kShortAnswerBytes;
    const int line = lineMs(kFrameBytes + answerBytes);
    const int quiet = m_comm.quietTime().ms;
    const int minimum = line + quiet;
    m_json.insert(u"timeout_ms", static_cast<qint64>(m_inv.timeout.count()));
    if (m_inv.timeout.count() >= minimum)
        return kExitDone;
    return fail(kExitUsage,
                QStringLiteral("--timeout %1 ms is too short for %2: at least %3 ms (%4 ms of "
                               "line time for the frame and a %5-byte answer at 9600 baud, "
                               "and %6 ms of quiet line that ends a reply on %7): nothing sent")
                    .arg(m_inv.timeout.count())
                    .arg(m_inv.command)
                    .arg(minimum)
                    .arg(line)
                    .arg(answerBytes)
                    .arg(quiet)
                    .arg(m_comm.device()));
}

int Program::fail(int status, const QString &text)
{
    if (!m_json.contains(u"error"))
        m_json.insert(u"error", text);
    message(text);
    return status;
}

int Program::failRefusal(const SendResult &result)
{
    Q_ASSERT(!result.sent());
    const Refusal &r = *result.refusal;
    return fail(RefusedForRange(r) ? kExitUsage : kExitPort, DescribeRefusal(r));
}

int Program::interruptedStatus() const
{
    return kExitSignalBase + PendingInterrupt();
}

int Program::check(const QString &what, const Answer &a)
{
    if (a.interrupted)
        return fail(interruptedStatus(),
                    QStringLiteral("interrupted by %1 %2 %3")
                        .arg(QString::fromLatin1(SignalName(PendingInterrupt())),
                             a.sent.sent() ? QStringLiteral("while waiting for the answer to")
                                           : QStringLiteral("before sending"),
                             what));
    if (!a.sent.sent())
        return failRefusal(a.sent);
    if (!a.portLost.isEmpty())
        return fail(kExitPort, QStringLiteral("the port was lost while waiting for the answer "
                                              "to %1 (%2): check the adapter and its cable")
                                   .arg(what, a.portLost));
    if (a.answered)
        return kExitDone;
    if (a.chunks.isEmpty())
        return fail(
            kExitBoard,
            QStringLiteral("no answer to %1 within %2 ms").arg(what).arg(m_inv.timeout.count()));
    if (a.verdict.kind == ReplyVerdict::Kind::Incomplete)
        return fail(kExitBoard, QStringLiteral("the answer to %1 is %2; raise --timeout (now %3 "
                                               "ms): %4")
                                    .arg(what, DescribeVerdict(a.verdict))
                                    .arg(m_inv.timeout.count())
                                    .arg(hex(a.bytes())));
    return fail(kExitBoard, QStringLiteral("the answer to %1 is wrong: %2: %3")
                                .arg(what, DescribeVerdict(a.verdict), hex(a.bytes())));
}

void Program::message(const QString &text)
{
    m_err << "pelx: " << text << Qt::endl;
}

void Program::note(const QString &text)
{
    if (!m_inv.quiet)
        message(text);
}

void Program::data(const QString &text)
{
    if (!m_inv.json)
        m_out << text << Qt::endl;
}

void Program::trace(const QString &text)
{
    if (m_inv.trace)
        m_err << QString::number(static_cast<double>(m_clock.nsecsElapsed()) / 1e6, 'f', 1)
                     .rightJustified(9)
              << " ms  " << text << Qt::endl;
}

Answer Program::ask(const QString &what, const Sender &send, Listen listen)
{
    m_what = what;
    if (PendingInterrupt()) {
        Answer a;
        a.sent = SendResult{Refusal::PortClosed(QStringLiteral("interrupted"))};
        a.interrupted = true;
        return a;
    }
    Answer a = waitFor(m_link.request(send, m_inv.timeout, listen));
    if (a.answered && a.verdict.skipped > 0)
        trace(QStringLiteral("skipped %1 bytes in front of the answer").arg(a.verdict.skipped));
    if (a.answered)
        trace(QStringLiteral("%1: %2").arg(what, DescribeVerdict(a.verdict)));
    return a;
}

void Program::countRetry(const QString &what, const Answer &a)
{
    ++m_retries;
    trace(QStringLiteral("retry: %1: %2")
              .arg(what, a.chunks.isEmpty() ? QStringLiteral("no answer")
                                            : DescribeVerdict(a.verdict)));
}

Answer Program::askRetrying(const QString &what, const Sender &send)
{
    Answer a = ask(what, send);
    for (int tries = 0; tries < m_inv.retries && retryable(a); ++tries) {
        countRetry(what, a);
        a = ask(what, send);
    }
    return a;
}

int Program::simpleCommand(const QString &what, const Sender &send, bool repeatable)
{
    if (const int s = openPort())
        return s;
    const QString request = QStringLiteral("%1 to ID %2").arg(what).arg(m_id);
    // A repeated Run moves the distance again, and a repeated Forward or Reverse starts again
    // what may have begun: those are sent once, whatever their answer.
    const Answer a = repeatable ? askRetrying(request, send) : ask(request, send);
    if (const int s = check(what, a))
        return s;
    const QByteArray answer = a.bytes().mid(a.verdict.skipped, a.verdict.length);
    m_json.insert(u"answer", hex(answer));
    m_json.insert(u"interpreted", false);
    data(hex(answer));
    note(QStringLiteral("%1: answered (not interpreted)").arg(what));
    return kExitDone;
}

int Program::onOffCommand()
{
    const QString &c = m_inv.command;
    if (m_inv.arguments.size() != 1 ||
        (m_inv.arguments[0] != QLatin1String("on") && m_inv.arguments[0] != QLatin1String("off")))
        return fail(kExitUsage, QStringLiteral("%1 takes on or off").arg(c));
    const bool on = m_inv.arguments[0] == QLatin1String("on");
    std::uint8_t function = on ? code::kIoLedOn : code::kIoLedOff;
    if (c.startsWith(u"oc")) {
        const int output = c.mid(2).toInt(); // 1..3, as the command table lists them
        function = static_cast<std::uint8_t>(code::kIoOc1On + 2 * (output - 1) + (on ? 0 : 1));
    }
    return simpleCommand(QStringLiteral("%1 %2").arg(c.toUpper(), m_inv.arguments[0]),
                         [function](Module1 &m) { return IoButtonClick(m, function); }, true);
}

int Program::inputs()
{
    if (const int s = openPort())
        return s;
    struct Pair
    {
        std::uint8_t function;
        const char *names[2];
    };
    const Pair pairs[] = {{code::kIoReadIn3In4, {"in3", "in4"}},
                          {code::kIoReadI1I2, {"i1", "i2"}}};
    QJsonObject states;
    for (const Pair &p : pairs) {
        const QString what = QStringLiteral("the %1/%2 read")
                                 .arg(QString::fromLatin1(p.names[0]).toUpper(),
                                      QString::fromLatin1(p.names[1]).toUpper());
        const Answer a =
            askRetrying(what, [&](Module1 &m) { return IoButtonClick(m, p.function); });
        if (const int s = check(what, a))
            return s;
        // A status naming only the active input of the pair leaves the other one as the read
        // left it: not active.
        const ReplyMeaning &m = a.meaning;
        const bool in3In4 = p.function == code::kIoReadIn3In4;
        const bool first = in3In4 ? m.in3.value_or(false) : m.i1.value_or(false);
        const bool second = in3In4 ? m.in4.value_or(false) : m.i2.value_or(false);
        for (const auto &[name, active] : {std::pair{p.names[0], first}, {p.names[1], second}}) {
            states.insert(QString::fromLatin1(name), active);
            data(QStringLiteral("%1 %2").arg(QString::fromLatin1(name).toUpper(),
                                             active ? QStringLiteral("active")
                                                    : QStringLiteral("not active")));
        }
    }
    m_json.insert(u"inputs", states);
    return kExitDone;
}

int Program::readBlock(ParameterValues &values)
{
    // A noisy line rarely garbles two copies alike: a block is kept once two copies agree.
    const QString what = QStringLiteral("ReadParameters to ID %1").arg(m_id);
    const Sender send = [this](Module1 &m) { return Command35Click(m, m_link.blockThreshold()); };
    QList<QByteArray> copies;
    int retriesLeft = m_inv.retries;
    for (;;) {
        const Answer a = ask(what, send);
        if (!a.answered) {
            if (retryable(a) && retriesLeft-- > 0) {
                countRetry(what, a);
                continue;
            }
            return check(what, a);
        }
        const QByteArray block = a.bytes().mid(a.verdict.skipped, code::kParameterBlockSize);
        if (m_inv.once || copies.contains(block)) {
            values = *a.meaning.parameters;
            return kExitDone;
        }
        if (!copies.isEmpty()) {
            if (retriesLeft-- <= 0)
                return fail(kExitBoard,
                            QStringLiteral("the copies of the parameter block from ID %1 do not "
                                           "agree (%2 and %3): the line garbles answers; raise "
                                           "--retries or check the wiring")
                                .arg(m_id)
                                .arg(hex(copies.first()), hex(block)));
            countRetry(what, a);
            trace(QStringLiteral("the copies disagree; taking another"));
        }
        copies << block;
    }
}

int Program::read()
{
    if (const int s = openPort())
        return s;
    ParameterValues values;
    if (const int s = readBlock(values))
        return s;
    for (const ParameterKey key : AllParameterKeys())
        data(KeyName(key) + u' ' + ValueText(values, key));
    m_json.insert(u"parameters", parametersJson(values));
    return kExitDone;
}

void Program::reportSentAndNot(const QString &cause, const QList<Setting> &settings)
{
    QStringList notSent;
    for (const Setting s : settings)
        if (!m_sent.contains(SettingName(s)))
            notSent << SettingName(s);
    m_json.insert(u"not_sent", QJsonArray::fromStringList(notSent));
    message(QStringLiteral("%1: sent %2, not sent %3")
                .arg(cause,
                     m_sent.isEmpty() ? QStringLiteral("nothing") : m_sent.join(u", "),
                     notSent.isEmpty() ? QStringLiteral("nothing") : notSent.join(u", ")));
}

int Program::sendSettings(const QList<Setting> &settings, const ParameterValues &values)
{
    m_json.insert(u"not_sent", QJsonArray());
    for (const Setting s : settings) {
        const QString what = QStringLiteral("%1 to ID %2").arg(SettingName(s)).arg(m_id);
        const Answer a =
            askRetrying(what, [&](Module1 &m) { return SendSetting(m, s, values); });
        if (a.sent.sent() && !m_sent.contains(SettingName(s)))
            m_sent << SettingName(s);
        m_json.insert(u"sent", QJsonArray::fromStringList(m_sent));
        if (const int status = check(SettingName(s), a)) {
            const QString cause =
                status >= kExitSignalBase
                    ? QStringLiteral("interrupted during %1").arg(m_inv.command)
                : status == kExitPort || a.chunks.isEmpty()
                    ? QStringLiteral("the board went away during %1").arg(m_inv.command)
                    : QStringLiteral("%1 stopped").arg(m_inv.command);
            reportSentAndNot(cause, settings);
            return status;
        }
        data(QStringLiteral("sent %1").arg(SettingName(s)));
    }
    return kExitDone;
}

int Program::verify(const ParameterValues &wanted)
{
    ParameterValues board;
    if (const int s = readBlock(board))
        return s;
    m_json.insert(u"parameters", parametersJson(board));
    const QList<ParameterKey> differ = Differences(wanted, board);
    QJsonArray mismatches;
    for (const ParameterKey key : differ) {
        QJsonObject mismatch;
        mismatch.insert(u"key", KeyName(key));
        mismatch.insert(u"sent", valueJson(wanted, key));
        mismatch.insert(u"board", valueJson(board, key));
        mismatches.append(mismatch);
        message(QStringLiteral("the board did not take %1: sent %2, it reports %3")
                    .arg(KeyName(key), ValueText(wanted, key), ValueText(board, key)));
    }
    m_json.insert(u"mismatches", mismatches);
    if (!differ.isEmpty())
        return fail(
            kExitBoard,
            QStringLiteral("read-back differs in %1 of the values sent").arg(differ.size()));
    data(QStringLiteral("verified"));
    return kExitDone;
}

int Program::saveParameters()
{
    const QString what = QStringLiteral("SaveParameters to ID %1").arg(m_id);
    const Answer a = askRetrying(what, &Command34Click);
    if (const int status = check(what, a)) {
        m_json.insert(u"saved", false);
        message(QStringLiteral("the values are in the board but may not be stored"));
        return status;
    }
    m_json.insert(u"saved", true);
    data(QStringLiteral("saved"));
    return kExitDone;
}

int Program::set()
{
    if (m_inv.arguments.isEmpty())
        return fail(kExitUsage, QStringLiteral("set takes KEY=VALUE... (see pelx set --help)"));

    // Every value is checked before anything is sent: the same ranges as the window's buttons.
    QList<std::pair<ParameterKey, double>> given;
    ParameterValues check;
    for (const QString &argument : m_inv.arguments) {
        const qsizetype eq = argument.indexOf(u'=');
        const QString name = argument.left(eq).trimmed();
        const QString valueText = argument.mid(eq + 1).trimmed();
        const std::optional<ParameterKey> key = eq > 0 ? KeyFromName(name) : std::nullopt;
        if (!key)
            return fail(kExitUsage,
                        eq > 0 ? QStringLiteral("unknown key '%1' (see pelx set --help)").arg(name)
                               : QStringLiteral("'%1' is not KEY=VALUE").arg(argument));
        if (*key == ParameterKey::DeviceId)
            return fail(kExitUsage, QStringLiteral("the ID is changed with set-id, not set"));
        if (std::any_of(given.begin(), given.end(), [&](const auto &g) { return g.first == *key; }))
            return fail(kExitUsage,
                        QStringLiteral("%1 is given more than once: nothing sent").arg(name));
        double value = 0;
        if (*key == ParameterKey::Direction) {
            if (valueText != QLatin1String("forward") && valueText != QLatin1String("reverse"))
                return fail(
                    kExitUsage,
                    QStringLiteral("direction takes forward or reverse, not '%1'").arg(valueText));
            value = valueText == QLatin1String("forward") ? 1 : 0;
        } else if (const auto number = PlainNumber(valueText)) {
            if (*key != ParameterKey::StepAngle && *number != std::floor(*number))
                return fail(kExitUsage, QStringLiteral("%1: '%2' must be a whole number: "
                                                       "nothing sent")
                                            .arg(name, valueText));
            value = *number;
        } else {
            return fail(kExitUsage, QStringLiteral("%1: '%2' is not a number: nothing sent")
                                        .arg(name, valueText));
        }
        SetValue(check, *key, value);
        given.append({*key, value});
    }
    if (const auto bad = FirstOutOfRange(check))
        return fail(kExitUsage, DescribeOutOfRange(FieldOf(*bad)));
    // The step angle travels in hundredths of a degree, rounded as the window rounds it.
    QJsonArray rounded;
    for (const auto &[key, value] : given) {
        if (key != ParameterKey::StepAngle)
            continue;
        const auto frame = SettingFrame(Setting::MotorSetup, check);
        Q_ASSERT(frame);
        for (const MeaningValue &v : DescribeFrame(*frame).values) {
            if (v.field != Field::StepAngle || v.value == value)
                continue;
            note(QStringLiteral("step_angle %1 is sent as %2 (hundredths of a degree)")
                     .arg(DecimalText(value), DecimalText(v.value)));
            rounded.append(QJsonObject{{QStringLiteral("key"), KeyName(key)},
                                       {QStringLiteral("given"), value},
                                       {QStringLiteral("sent"), v.value}});
        }
    }
    if (!rounded.isEmpty())
        m_json.insert(u"rounded", rounded);

    if (const int s = openPort())
        return s;
    ParameterValues current;
    if (const int s = readBlock(current))
        return s;
    ParameterValues wanted = current;
    for (const auto &[key, value] : given)
        SetValue(wanted, key, value);

    QList<Setting> changed;
    for (const Setting s : AllSettings())
        if (SettingFrame(s, wanted) != SettingFrame(s, current))
            changed << s;
    m_json.insert(u"sent", QJsonArray());
    if (changed.isEmpty())
        data(QStringLiteral("nothing to change"));
    if (const int s = sendSettings(changed, wanted))
        return s;
    if (const int s = verify(wanted))
        return s;
    return m_inv.save ? saveParameters() : kExitDone;
}

int Program::backup()
{
    const QString path = m_inv.arguments.first();
    if (path.isEmpty())
        return fail(kExitUsage, QStringLiteral("backup takes a file name, or - for standard "
                                               "output: nothing sent"));
    const bool toStdout = path == QLatin1String("-");
    if (toStdout && m_inv.json)
        return fail(kExitUsage, QStringLiteral("backup - writes the file to standard output, "
                                               "where --json would write too: nothing sent"));
    AtomicFile file(path);
    if (!toStdout) {
        if (const auto bad = AtomicFile::NotRegular(path))
            return fail(kExitUsage,
                        QStringLiteral("cannot write %1: %2: nothing sent").arg(path, *bad));
        // Made before the board is asked, so that a folder that cannot be written sends nothing.
        if (const auto error = file.open())
            return fail(kExitBoard,
                        QStringLiteral("cannot write %1: %2: nothing sent").arg(path, *error));
    }
    if (const int s = openPort())
        return s;
    ParameterValues values;
    if (const int s = readBlock(values))
        return s;
    ParameterFile contents{
        values, {QStringLiteral("pelx"), m_comm.device(), m_id, QDateTime::currentDateTimeUtc()}};
    const QByteArray bytes = SerializeParameterFile(contents);
    if (toStdout) {
        std::fflush(stdout);
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                static_cast<std::size_t>(bytes.size()) ||
            std::fflush(stdout) != 0)
            return fail(kExitBoard, QStringLiteral("cannot write to standard output"));
    } else if (const auto error = file.commit(bytes)) {
        return fail(kExitBoard,
                    QStringLiteral("cannot write %1: %2 (the file is as it was)").arg(path, *error));
    }
    if (!toStdout)
        for (const ParameterKey key : AllParameterKeys())
            data(KeyName(key) + u' ' + ValueText(values, key));
    note(QStringLiteral("wrote %1").arg(toStdout ? QStringLiteral("standard output") : path));
    m_json.insert(u"file", path);
    m_json.insert(u"parameters", parametersJson(values));
    return kExitDone;
}

int Program::restore()
{
    const QString path = m_inv.arguments.first();
    if (path.isEmpty())
        return fail(kExitUsage, QStringLiteral("restore takes a file name, or - for standard "
                                               "input: nothing sent"));
    QFile file(path);
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return fail(kExitUsage,
                        QStringLiteral("cannot read standard input: %1").arg(file.errorString()));
    } else {
        // A FIFO would hold the run until something writes to it; a device never ends.
        if (const auto refused = OpenRegularFile(file, path)) {
            const QString notRegular = NotRegularText(refused->kind, path);
            return fail(kExitUsage,
                        QStringLiteral("cannot read %1: %2")
                            .arg(path, notRegular.isEmpty() ? refused->reason : notRegular));
        }
    }
    // One byte more than a file may hold, so that a larger file is refused as such.
    QByteArray text = file.read(kMaxParameterFileBytes + 1);
    if (const auto problem = CheckParameterFileText(text))
        return fail(kExitUsage, QStringLiteral("%1: %2").arg(path, *problem));
    const auto parsed = ParseParameterFile(text);
    if (const auto *error = std::get_if<ParameterFileError>(&parsed))
        return fail(kExitUsage, QStringLiteral("%1: %2").arg(path, Describe(*error)));
    const ParameterValues wanted = std::get<ParameterFile>(parsed).values;
    m_json.insert(u"file", path);

    if (const int s = openPort())
        return s;
    const int newId = static_cast<int>(wanted.deviceId);
    if (m_inv.withId) {
        // SetId reaches every board on the line; check before anything is sent.
        if (isIdentityCode(newId))
            return fail(kExitUsage, QStringLiteral("%1: ").arg(path) + identityCodeText(newId));
        const IdProbe probe = probeId();
        if (!probe.id)
            return fail(probe.status,
                        QStringLiteral("--with-id refused, nothing sent: ") + probe.problem);
        if (*probe.id != m_id)
            return fail(kExitBoard, QStringLiteral("the board on the line has ID %1, not %2: "
                                                   "nothing sent (use --id %1)")
                                        .arg(*probe.id)
                                        .arg(m_id));
    }
    // The board must answer before anything is changed: a wrong --id or a silent line then
    // fails with nothing sent.
    ParameterValues before;
    if (const int s = readBlock(before)) {
        message(QStringLiteral("nothing was sent"));
        return s;
    }
    m_json.insert(u"sent", QJsonArray());
    const QList<Setting> all(AllSettings().begin(), AllSettings().end());
    if (const int s = sendSettings(all, wanted))
        return s;
    if (const int s = verify(wanted))
        return s;
    if (m_inv.withId && newId != m_id) {
        if (const int s = changeId(newId))
            return s;
    }
    return m_inv.save ? saveParameters() : kExitDone;
}

Program::IdProbe Program::probeIdOnce()
{
    // Every board answers ReadId, so listen for the whole time: a second board may answer
    // after the first, or on top of it.
    const QString what = QStringLiteral("ReadId (any board)");
    const Answer a = ask(what, &Command25Click, Listen::WholeTimeout);
    if (a.interrupted)
        return {std::nullopt,
                QStringLiteral("interrupted by %1")
                    .arg(QString::fromLatin1(SignalName(PendingInterrupt()))),
                interruptedStatus()};
    if (!a.sent.sent())
        return {std::nullopt, DescribeRefusal(*a.sent.refusal),
                RefusedForRange(*a.sent.refusal) ? kExitUsage : kExitPort};
    if (!a.portLost.isEmpty())
        return {std::nullopt,
                QStringLiteral("the port was lost (%1): check the adapter").arg(a.portLost),
                kExitPort};
    if (a.chunks.isEmpty())
        return {std::nullopt,
                QStringLiteral("no board answered ReadId within %1 ms").arg(m_inv.timeout.count()),
                kExitBoard};
    if (a.chunks.size() > 1)
        return {std::nullopt,
                QStringLiteral("%1 answers came to ReadId (%2): more than one board on the line")
                    .arg(a.chunks.size())
                    .arg(hex(a.bytes())),
                kExitBoard};
    // Two boards that answer one after the other can still arrive as one chunk.
    const bool secondReply =
        a.answered && a.bytes().indexOf("\xFF\xEF", a.verdict.skipped + 2) >= 0;
    if (!a.answered || a.verdict.skipped > 0 || secondReply || a.meaning.parameters)
        return {std::nullopt, QStringLiteral("the answer to ReadId is not one clean ID reply "
                                             "(%1: %2): more than one board may have answered")
                                  .arg(hex(a.bytes()), DescribeVerdict(a.verdict)),
                kExitBoard};
    return {a.meaning.reportedId, {}, kExitDone};
}

Program::IdProbe Program::probeId()
{
    IdProbe probe = probeIdOnce();
    for (int tries = 0; tries < m_inv.retries && !probe.id && probe.status == kExitBoard;
         ++tries) {
        ++m_retries;
        trace(QStringLiteral("retry: ReadId: %1").arg(probe.problem));
        probe = probeIdOnce();
    }
    return probe;
}

int Program::readId()
{
    if (const int s = openPort())
        return s;
    const IdProbe probe = probeId();
    if (!probe.id)
        return fail(probe.status, probe.problem);
    m_json.insert(u"board_id", *probe.id);
    data(QString::number(*probe.id));
    return kExitDone;
}

int Program::changeId(int newId)
{
    m_link.setDeviceIdText(QString::number(newId));
    const QString what = QStringLiteral("SetId %1 (every board)").arg(newId);
    const Answer a = ask(what, &Command24Click);
    if (a.sent.sent())
        m_sent << QStringLiteral("SetId");
    m_json.insert(u"sent", QJsonArray::fromStringList(m_sent));
    if (const int s = check(QStringLiteral("SetId"), a))
        return s;
    const IdProbe probe = probeId();
    if (probe.id != newId)
        return fail(probe.id ? kExitBoard : probe.status,
                    probe.id ? QStringLiteral("the board reports ID %1 after SetId %2")
                                   .arg(*probe.id)
                                   .arg(newId)
                             : QStringLiteral("the new ID could not be checked: ") + probe.problem);
    m_id = newId;
    m_json.insert(u"id", m_id);
    data(QStringLiteral("id %1").arg(newId));
    return kExitDone;
}

int Program::setId()
{
    int newId = 0;
    if (const auto problem = WholeNumberProblem(m_inv.arguments.first(), 0, 255, &newId))
        return fail(kExitUsage, QStringLiteral("set-id: %1: nothing sent").arg(*problem));
    if (isIdentityCode(newId))
        return fail(kExitUsage, QStringLiteral("set-id: ") + identityCodeText(newId));
    if (const int s = openPort())
        return s;
    const IdProbe probe = probeId();
    if (probe.id)
        m_json.insert(u"old_id", *probe.id);
    if (!probe.id && (!m_inv.force || probe.status != kExitBoard))
        return fail(probe.status, QStringLiteral("set-id refused, nothing sent: %1 (SetId would "
                                                 "reach every board; --force sends it anyway)")
                                      .arg(probe.problem));
    if (!probe.id)
        message(QStringLiteral("sending SetId although %1").arg(probe.problem));
    return changeId(newId);
}

int Program::scan()
{
    QList<int> ids = m_inv.ids;
    if (ids.isEmpty())
        for (int id = 0; id <= 255; ++id)
            ids << id;
    const qsizetype asked = ids.size();
    ids.removeIf([](int id) { return isIdentityCode(id); });
    if (ids.isEmpty())
        return fail(kExitUsage, QStringLiteral("--ids leaves no ID to try: 189 and 190 (BD, BE) "
                                               "cannot be addressed"));
    if (const int s = openPort())
        return s;

    QElapsedTimer clock;
    clock.start();
    QJsonArray boards;
    QJsonArray clashes;
    QJsonArray incomplete;
    const bool progress = StandardErrorIsTerminal() && !m_inv.quiet;
    bool progressShown = false;
    const auto clearProgress = [&] {
        if (progressShown)
            m_err << "\r\x1b[K" << Qt::flush;
        progressShown = false;
    };
    note(QStringLiteral("scan: trying %1 IDs from %2 to %3%4, at most %5 s")
             .arg(ids.size())
             .arg(ids.first())
             .arg(ids.last())
             .arg(asked > ids.size() ? QStringLiteral(" (189 and 190 cannot be addressed)")
                                     : QString())
             .arg(static_cast<double>(ids.size()) *
                      static_cast<double>(m_inv.timeout.count()) / 1000.0,
                  0, 'f', 1));
    int status = kExitDone;
    for (qsizetype k = 0; k < ids.size(); ++k) {
        const int id = ids[k];
        if (progress) {
            const double perId = k == 0 ? static_cast<double>(m_inv.timeout.count())
                                        : static_cast<double>(clock.elapsed()) /
                                              static_cast<double>(k);
            m_err << QStringLiteral("\r\x1b[Kscan: %1 of %2 IDs, %3 found, about %4 s left")
                         .arg(k)
                         .arg(ids.size())
                         .arg(boards.size())
                         .arg(std::ceil(perId * static_cast<double>(ids.size() - k) / 1000.0))
                  << Qt::flush;
            progressShown = true;
        }
        m_link.setDeviceIdText(QString::number(id));
        const QString what = QStringLiteral("ReadParameters to ID %1").arg(id);
        const Sender send = [this](Module1 &m) {
            return Command35Click(m, m_link.blockThreshold());
        };
        // A silent ID is the rule in a scan and is asked once; an answer that came garbled is
        // asked again, so that line noise is not taken for two boards sharing an ID.
        Answer a = ask(what, send);
        for (int tries = 0; tries < m_inv.retries && retryable(a) && !a.chunks.isEmpty();
             ++tries) {
            countRetry(what, a);
            a = ask(what, send);
        }
        if (a.interrupted || !a.sent.sent() || !a.portLost.isEmpty()) {
            clearProgress();
            status = check(what, a);
            break;
        }
        if (a.answered) {
            const ParameterValues values = *a.meaning.parameters;
            QJsonObject board;
            board.insert(u"id", id);
            board.insert(u"parameters", parametersJson(values));
            boards.append(board);
            clearProgress();
            data(QStringLiteral("%1  %2").arg(id, 3).arg(summary(values)));
        } else if (a.verdict.problem == ReplyVerdict::Problem::WrongId) {
            // A block for another ID: a late answer to the ID before, or a board that does
            // not report the ID it answers to. Either way it does not show a board at `id`.
            clearProgress();
            message(QStringLiteral("ID %1: the answer names ID %2; not counted")
                        .arg(id)
                        .arg(a.verdict.found));
        } else if (a.verdict.kind == ReplyVerdict::Kind::Incomplete) {
            incomplete.append(id);
            clearProgress();
            message(QStringLiteral("ID %1: the answer is %2: raise --timeout (now %3 ms)")
                        .arg(id)
                        .arg(DescribeVerdict(a.verdict))
                        .arg(m_inv.timeout.count()));
            data(QStringLiteral("%1  incomplete answer").arg(id, 3));
        } else if (!a.chunks.isEmpty()) {
            clashes.append(id);
            clearProgress();
            message(QStringLiteral("ID %1: the answer is not a parameter block (%2: %3 bytes: "
                                   "%4): possible ID clash, two boards with this ID")
                        .arg(id)
                        .arg(DescribeVerdict(a.verdict))
                        .arg(a.bytes().size())
                        .arg(hex(a.bytes())));
            data(QStringLiteral("%1  possible ID clash").arg(id, 3));
        }
    }
    clearProgress();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    note(QStringLiteral("scan of IDs %1-%2: %3 boards, %4 possible clashes, %5 s")
             .arg(ids.first())
             .arg(ids.last())
             .arg(boards.size())
             .arg(clashes.size())
             .arg(seconds, 0, 'f', 1));
    m_json.insert(u"boards", boards);
    m_json.insert(u"clashes", clashes);
    m_json.insert(u"incomplete", incomplete);
    m_json.insert(u"elapsed_ms", clock.elapsed());
    if (status != kExitDone)
        return status;
    if (!clashes.isEmpty())
        return fail(kExitBoard,
                    QStringLiteral("possible ID clash at ID %1").arg(clashes.first().toInt()));
    if (!incomplete.isEmpty())
        return fail(kExitBoard, QStringLiteral("incomplete answer at ID %1; raise --timeout")
                                    .arg(incomplete.first().toInt()));
    if (boards.isEmpty())
        return fail(kExitBoard, QStringLiteral("no board answered"));
    return kExitDone;
}

} // namespace pelx::cli
