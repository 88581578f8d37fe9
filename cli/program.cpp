// SPDX-License-Identifier: MIT
#include "program.h"

#include "commandcodes.h"
#include "commandhandlers.h"
#include "connect.h"
#include "fieldconversions.h"
#include "parameterfile.h"
#include "refusaltext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

#include <unistd.h>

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
                          "%6 Hz, speed %7 RPM, modes %8/%9/%10/%11")
        .arg(DecimalText(v.subdivision), DecimalText(v.stepAngle), DecimalText(v.distance),
             v.forward ? QStringLiteral("forward") : QStringLiteral("reverse"),
             DecimalText(v.startFrequency), DecimalText(v.ramp), DecimalText(v.speed),
             DecimalText(v.homing), DecimalText(v.runMode))
        .arg(DecimalText(v.stopMode), DecimalText(v.triggerMode));
}

// A number typed on the command line: text the field conversions read whole. ParseNumber
// would read "12abc" as 12 and "abc" as 0, which a typing slip in a script must not become.
std::optional<double> numberArgument(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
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
        trace(QStringLiteral("late %1  (%2 bytes, from an earlier request: discarded)")
                  .arg(hex(bytes))
                  .arg(bytes.size()));
    });
}

int Program::run(const QStringList &arguments)
{
    if (const auto error = ParseArguments(arguments, m_inv)) {
        m_err << "pelx: " << *error << Qt::endl;
        if (arguments.contains(QStringLiteral("--json"))) {
            const QJsonObject json{{QStringLiteral("ok"), false},
                                   {QStringLiteral("status"), kExitUsage},
                                   {QStringLiteral("error"), *error}};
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
    const int status = execute();
    m_json.insert(u"status", status);
    m_json.insert(u"ok", status == kExitDone);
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
        return simpleCommand(QStringLiteral("Run"), [](Module1 &m) { return m.SendRun(3); });
    if (c == QLatin1String("stop"))
        return simpleCommand(QStringLiteral("Stop"), [](Module1 &m) { return m.SendStop(3); });
    if (c == QLatin1String("forward"))
        return simpleCommand(QStringLiteral("Forward"),
                             [](Module1 &m) { return m.SendForward(3); });
    if (c == QLatin1String("reverse"))
        return simpleCommand(QStringLiteral("Reverse"),
                             [](Module1 &m) { return m.SendReverse(3); });
    if (c == QLatin1String("led") || c.startsWith(u"oc"))
        return onOffCommand();
    if (c == QLatin1String("inputs"))
        return inputs();
    if (c == QLatin1String("done"))
        return simpleCommand(QStringLiteral("QueryDone"), &Command32Click);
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
    const auto number = numberArgument(m_inv.idText);
    const auto id = number ? ToByte(*number) : std::nullopt;
    if (!id)
        return fail(kExitUsage, QStringLiteral("--id %1: ").arg(m_inv.idText) +
                                    DescribeOutOfRange(Field::DeviceId));
    if (isIdentityCode(*id))
        return fail(kExitUsage, QStringLiteral("--id: ") + identityCodeText(*id));
    m_id = *id;
    m_link.setDeviceIdText(QString::number(m_id));
    m_json.insert(u"id", m_id);
    return kExitDone;
}

int Program::openPort()
{
    if (looksLikeDevice(m_inv.port) && !NamesDevice(m_inv.port))
        return fail(kExitPort,
                    QStringLiteral("cannot open %1: no such serial device").arg(m_inv.port));
    const ConnectResult r = Connect(m_comm, m_inv.port);
    m_json.insert(u"port", r.device);
    switch (r.outcome) {
    case ConnectResult::Outcome::Opened:
    case ConnectResult::Outcome::AlreadyOpen:
        trace(QStringLiteral("opened %1 at %2").arg(r.device, QString::fromLatin1(kLineSettings)));
        return kExitDone;
    case ConnectResult::Outcome::OutOfRange:
        return fail(kExitUsage,
                    QStringLiteral("--port %1: port number out of range (-32768 to 32767): "
                                   "nothing sent")
                        .arg(m_inv.port));
    case ConnectResult::Outcome::OpenFailed:
        return fail(kExitPort, QStringLiteral("cannot open %1: %2")
                                   .arg(r.device.isEmpty() ? m_inv.port : r.device, r.reason));
    }
    return kExitPort;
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

int Program::failAnswer(const QString &what, const Answer &a)
{
    if (!a.portLost.isEmpty())
        return fail(kExitPort, QStringLiteral("the port failed while waiting for the answer to "
                                              "%1: %2")
                                   .arg(what, a.portLost));
    if (a.chunks.isEmpty())
        return fail(
            kExitBoard,
            QStringLiteral("no answer to %1 within %2 ms").arg(what).arg(m_inv.timeout.count()));
    return fail(kExitBoard, QStringLiteral("the answer to %1 was not understood: %2 (%3)")
                                .arg(what, hex(a.bytes()), DescribeMeaning(a.meaning)));
}

void Program::message(const QString &text)
{
    m_err << "pelx: " << text << Qt::endl;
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

Answer Program::ask(const QString &what, const Sender &send, Awaited awaited, Listen listen)
{
    m_what = what;
    return m_link.request(send, awaited, m_inv.timeout, listen);
}

int Program::simpleCommand(const QString &what, const Sender &send)
{
    if (const int s = openPort())
        return s;
    const Answer a =
        ask(QStringLiteral("%1 to ID %2").arg(what).arg(m_id), send, Awaited::AnyReply);
    if (!a.sent.sent())
        return failRefusal(a.sent);
    if (!a.answered)
        return failAnswer(what, a);
    m_json.insert(u"answer", hex(a.bytes()));
    data(hex(a.bytes()));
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
                         [function](Module1 &m) { return IoButtonClick(m, function); });
}

int Program::inputs()
{
    if (const int s = openPort())
        return s;
    struct Pair
    {
        std::uint8_t function;
        Awaited awaited;
        const char *names[2];
    };
    const Pair pairs[] = {{code::kIoReadIn3In4, Awaited::In3In4, {"in3", "in4"}},
                          {code::kIoReadI1I2, Awaited::I1I2, {"i1", "i2"}}};
    QJsonObject states;
    for (const Pair &p : pairs) {
        const QString what = QStringLiteral("the %1/%2 read")
                                 .arg(QString::fromLatin1(p.names[0]).toUpper(),
                                      QString::fromLatin1(p.names[1]).toUpper());
        const Answer a = ask(
            what, [&](Module1 &m) { return IoButtonClick(m, p.function); }, p.awaited);
        if (!a.sent.sent())
            return failRefusal(a.sent);
        if (!a.answered)
            return failAnswer(what, a);
        // A status naming only the active input of the pair leaves the other one as the read
        // left it: not active.
        const ReplyMeaning &m = a.meaning;
        const bool first =
            p.awaited == Awaited::In3In4 ? m.in3.value_or(false) : m.i1.value_or(false);
        const bool second =
            p.awaited == Awaited::In3In4 ? m.in4.value_or(false) : m.i2.value_or(false);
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
    const QString what = QStringLiteral("ReadParameters to ID %1").arg(m_id);
    const Answer a = ask(
        what, [this](Module1 &m) { return Command35Click(m, m_link.blockThreshold()); },
        Awaited::ParameterBlock);
    if (!a.sent.sent())
        return failRefusal(a.sent);
    if (!a.answered)
        return failAnswer(what, a);
    values = *a.meaning.parameters();
    return kExitDone;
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

int Program::sendSettings(const QList<Setting> &settings, const ParameterValues &values)
{
    for (const Setting s : settings) {
        const QString what = QStringLiteral("%1 to ID %2").arg(SettingName(s)).arg(m_id);
        const Answer a = ask(
            what, [&](Module1 &m) { return SendSetting(m, s, values); }, AnswerOf(s));
        if (!a.sent.sent()) {
            const int status = failRefusal(a.sent);
            message(m_sent.isEmpty() ? QStringLiteral("nothing was sent")
                                     : QStringLiteral("sent before it: ") + m_sent.join(u", "));
            return status;
        }
        m_sent << SettingName(s);
        m_json.insert(u"sent", QJsonArray::fromStringList(m_sent));
        if (!a.answered) {
            const int status = failAnswer(SettingName(s), a);
            message(QStringLiteral("stopped: sent %1; the last of them unanswered, the rest not "
                                   "sent")
                        .arg(m_sent.join(u", ")));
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
    const Answer a = ask(what, &Command34Click, Awaited::SaveAck);
    if (!a.sent.sent())
        return failRefusal(a.sent);
    if (!a.answered) {
        const int status = failAnswer(what, a);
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
        double value = 0;
        if (*key == ParameterKey::Direction) {
            if (valueText != QLatin1String("forward") && valueText != QLatin1String("reverse"))
                return fail(
                    kExitUsage,
                    QStringLiteral("direction takes forward or reverse, not '%1'").arg(valueText));
            value = valueText == QLatin1String("forward") ? 1 : 0;
        } else if (const auto number = numberArgument(valueText)) {
            value = *number;
        } else {
            return fail(kExitUsage,
                        QStringLiteral("%1: '%2' is not a number").arg(name, valueText));
        }
        SetValue(check, *key, value);
        given.append({*key, value});
    }
    if (const auto bad = FirstOutOfRange(check))
        return fail(kExitUsage, DescribeOutOfRange(FieldOf(*bad)));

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(kExitUsage,
                    QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (const int s = openPort())
        return s;
    ParameterValues values;
    if (const int s = readBlock(values))
        return s;
    ParameterFile contents{
        values, {QStringLiteral("pelx"), m_comm.device(), m_id, QDateTime::currentDateTimeUtc()}};
    const QByteArray bytes = SerializeParameterFile(contents);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(kExitBoard,
                    QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    for (const ParameterKey key : AllParameterKeys())
        data(KeyName(key) + u' ' + ValueText(values, key));
    message(QStringLiteral("wrote %1").arg(path));
    m_json.insert(u"file", path);
    m_json.insert(u"parameters", parametersJson(values));
    return kExitDone;
}

int Program::restore()
{
    const QString path = m_inv.arguments.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(kExitUsage, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // One byte more than a file may hold, so that a larger file is refused as such.
    const auto parsed = ParseParameterFile(file.read(kMaxParameterFileBytes + 1));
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
            return fail(kExitBoard,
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
    if (const int s =
            sendSettings(QList<Setting>(AllSettings().begin(), AllSettings().end()), wanted))
        return s;
    if (const int s = verify(wanted))
        return s;
    if (m_inv.withId && newId != m_id) {
        if (const int s = changeId(newId))
            return s;
    }
    return m_inv.save ? saveParameters() : kExitDone;
}

Program::IdProbe Program::probeId()
{
    // Every board answers ReadId, so listen for the whole time: a second board may answer
    // after the first, or on top of it.
    const Answer a = ask(QStringLiteral("ReadId (any board)"), &Command25Click, Awaited::BoardId,
                         Listen::WholeTimeout);
    if (!a.sent.sent())
        return {std::nullopt, DescribeRefusal(*a.sent.refusal)};
    if (!a.portLost.isEmpty())
        return {std::nullopt, QStringLiteral("the port failed: ") + a.portLost};
    if (a.chunks.isEmpty())
        return {std::nullopt,
                QStringLiteral("no board answered ReadId within %1 ms").arg(m_inv.timeout.count())};
    if (a.chunks.size() > 1)
        return {std::nullopt, QStringLiteral("%1 answers came to ReadId (%2): more than one "
                                             "board on the line")
                                  .arg(a.chunks.size())
                                  .arg(hex(a.bytes()))};
    if (!a.answered || a.meaning.parameterBlock)
        return {std::nullopt, QStringLiteral("the answer to ReadId is not one clean ID reply "
                                             "(%1): more than one board may have answered")
                                  .arg(hex(a.bytes()))};
    return {a.meaning.reportedId(), {}};
}

int Program::readId()
{
    if (const int s = openPort())
        return s;
    const IdProbe probe = probeId();
    if (!probe.id)
        return fail(kExitBoard, probe.problem);
    m_json.insert(u"board_id", *probe.id);
    data(QString::number(*probe.id));
    return kExitDone;
}

int Program::changeId(int newId)
{
    m_link.setDeviceIdText(QString::number(newId));
    const Answer a = ask(QStringLiteral("SetId %1 (every board)").arg(newId), &Command24Click,
                         Awaited::AnyReply);
    if (!a.sent.sent())
        return failRefusal(a.sent);
    m_sent << QStringLiteral("SetId");
    m_json.insert(u"sent", QJsonArray::fromStringList(m_sent));
    if (!a.answered)
        return failAnswer(QStringLiteral("SetId"), a);
    const IdProbe probe = probeId();
    if (probe.id != newId)
        return fail(
            kExitBoard,
            probe.id
                ? QStringLiteral("the board reports ID %1 after SetId %2").arg(*probe.id).arg(newId)
                : QStringLiteral("the new ID could not be checked: ") + probe.problem);
    m_id = newId;
    m_json.insert(u"id", m_id);
    data(QStringLiteral("id %1").arg(newId));
    return kExitDone;
}

int Program::setId()
{
    const auto number = numberArgument(m_inv.arguments.first());
    const auto newId = number ? ToByte(*number) : std::nullopt;
    if (!newId)
        return fail(kExitUsage, QStringLiteral("set-id %1: ").arg(m_inv.arguments.first()) +
                                    DescribeOutOfRange(Field::DeviceId));
    if (isIdentityCode(*newId))
        return fail(kExitUsage, QStringLiteral("set-id: ") + identityCodeText(*newId));
    if (const int s = openPort())
        return s;
    const IdProbe probe = probeId();
    if (probe.id)
        m_json.insert(u"old_id", *probe.id);
    if (!probe.id && !m_inv.force)
        return fail(kExitBoard, QStringLiteral("set-id refused, nothing sent: %1 (SetId would "
                                               "reach every board; --force sends it anyway)")
                                    .arg(probe.problem));
    if (!probe.id)
        message(QStringLiteral("sending SetId although %1").arg(probe.problem));
    return changeId(*newId);
}

int Program::scan()
{
    int first = 0;
    int last = 255;
    if (!m_inv.ids.isEmpty()) {
        const QStringList ends = m_inv.ids.split(u'-');
        bool okA = false;
        bool okB = true;
        first = ends.value(0).toInt(&okA);
        last = ends.size() == 2 ? ends[1].toInt(&okB) : first;
        if (ends.size() > 2 || !okA || !okB || first < 0 || last > 255 || first > last)
            return fail(kExitUsage, QStringLiteral("--ids takes A-B with 0 <= A <= B <= 255, or "
                                                   "one ID, not '%1'")
                                        .arg(m_inv.ids));
    }
    if (const int s = openPort())
        return s;

    QElapsedTimer clock;
    clock.start();
    QJsonArray boards;
    QJsonArray clashes;
    int found = 0;
    const bool terminal = ::isatty(STDERR_FILENO);
    const int tries =
        last - first + 1 -
        static_cast<int>(std::count_if(std::begin(kIdentityCodes), std::end(kIdentityCodes),
                                       [&](int code) { return code >= first && code <= last; }));
    message(
        QStringLiteral("scan: trying %1 IDs from %2 to %3, at most %4 s")
            .arg(tries)
            .arg(first)
            .arg(last)
            .arg(static_cast<double>(tries) * static_cast<double>(m_inv.timeout.count()) / 1000.0,
                 0, 'f', 1));
    for (int id = first; id <= last; ++id) {
        if (isIdentityCode(id))
            continue;
        if (terminal)
            m_err << QStringLiteral("\rscan: ID %1 of %2-%3, %4 found ")
                         .arg(id)
                         .arg(first)
                         .arg(last)
                         .arg(found)
                  << Qt::flush;
        m_link.setDeviceIdText(QString::number(id));
        const QString what = QStringLiteral("ReadParameters to ID %1").arg(id);
        const Answer a = ask(
            what, [this](Module1 &m) { return Command35Click(m, m_link.blockThreshold()); },
            Awaited::ParameterBlock);
        if (!a.sent.sent())
            return failRefusal(a.sent);
        if (!a.portLost.isEmpty())
            return failAnswer(what, a);
        if (a.answered && a.meaning.reportedId() != id) {
            // A block for another ID: a late answer to the ID before, or a board that does
            // not report the ID it answers to. Either way it does not show a board at `id`.
            message(QStringLiteral("ID %1: the answer names ID %2; not counted")
                        .arg(id)
                        .arg(a.meaning.reportedId().value_or(-1)));
        } else if (a.answered) {
            ++found;
            const ParameterValues values = *a.meaning.parameters();
            QJsonObject board;
            board.insert(u"id", id);
            board.insert(u"parameters", parametersJson(values));
            boards.append(board);
            data(QStringLiteral("%1  %2").arg(id, 3).arg(summary(values)));
        } else if (!a.chunks.isEmpty()) {
            clashes.append(id);
            const QString text = QStringLiteral("ID %1: the answer is not a parameter block (%2 "
                                                "bytes: %3): possible ID clash, two boards "
                                                "with this ID")
                                     .arg(id)
                                     .arg(a.bytes().size())
                                     .arg(hex(a.bytes()));
            if (terminal)
                m_err << u'\r';
            message(text);
            data(QStringLiteral("%1  possible ID clash").arg(id, 3));
        }
    }
    if (terminal)
        m_err << u'\r';
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    message(QStringLiteral("scan of IDs %1-%2: %3 boards, %4 possible clashes, %5 s")
                .arg(first)
                .arg(last)
                .arg(found)
                .arg(clashes.size())
                .arg(seconds, 0, 'f', 1));
    m_json.insert(u"boards", boards);
    m_json.insert(u"clashes", clashes);
    m_json.insert(u"elapsed_ms", clock.elapsed());
    if (!clashes.isEmpty())
        return fail(kExitBoard,
                    QStringLiteral("possible ID clash at ID %1").arg(clashes.first().toInt()));
    if (found == 0)
        return fail(kExitBoard, QStringLiteral("no board answered"));
    return kExitDone;
}

} // namespace pelx::cli
