// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "commandcodes.h"
#include "portnames.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pelx::cli {

namespace {

constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit
constexpr int kBaud = 9600;      // bits per second
constexpr int kFrameBytes = 10;  // one command frame
constexpr int kMarginMs = 150; // milliseconds for the board to answer and the system to pass it on
constexpr int kMaxTimeoutMs = 60000; // milliseconds
constexpr int kMaxRetries = 10;

const char kGlobalOptions[] =
    "  -p, --port N|DEVICE  the serial port: a port number as in the window (PELX_COM<N>\n"
    "                       names its device when set), or a device such as %2;\n"
    "                       without it, the environment variable PELX_PORT\n"
    "  -i, --id N           the addressed board's ID, a whole number 0 to 255 (default 1)\n"
    "  -t, --timeout MS     how long to wait for each answer (default %1 ms); at least the\n"
    "                       line time of the answer plus the wait that ends a reply\n"
    "  --retries N          further tries of a request whose answer did not come, was\n"
    "                       wrong or did not agree with its copy, 0 to 10 (default 2);\n"
    "                       Run, Forward and Reverse are never repeated\n"
    "  -j, --json           print the result on stdout as one JSON object\n"
    "  -q, --quiet          print only the data and the errors\n"
    "  -v, --trace          show every frame sent and every chunk received on stderr, with\n"
    "                       milliseconds since start and what it meant\n"
    "  --rts-toggle         raise RTS while each frame is sent, for an RS-485 converter\n"
    "                       that switches its direction by RTS (default: RTS as the\n"
    "                       system has it)\n"
    "  -h, --help           show this help, or a command's with `pelx COMMAND --help`\n"
    "  --version            show the version\n";

const char kExitText[] =
    "Exit status: 0 done and verified (or answered, for a command whose answer is not\n"
    "interpreted); 1 the board did not answer, answered wrongly, read back other values, or a\n"
    "file could not be written; 2 usage error or bad value (nothing sent); 3 the port could\n"
    "not be opened or was lost; 130 and 143 interrupted by SIGINT and SIGTERM.\n";

} // namespace

#define ONCE "  --once  take the parameter block once instead of twice"

const QList<CommandInfo> &Commands()
{
    static const QList<CommandInfo> commands{
        {"run", "", "run the set distance in the set direction",
         "Sends Run and waits for the board's answer, which is shown in hex; its layout is not\n"
         "interpreted (\"interpreted\": false in --json). Never repeated.",
         ""},
        {"stop", "", "stop the motor",
         "Sends Stop and waits for the board's answer, which is shown in hex; its layout is not\n"
         "interpreted (\"interpreted\": false in --json).",
         ""},
        {"forward", "", "run forward until IN3 becomes active",
         "Sends Forward and waits for the board's answer, which is shown in hex.", ""},
        {"reverse", "", "run in reverse until IN4 becomes active",
         "Sends Reverse and waits for the board's answer, which is shown in hex; its layout is\n"
         "not interpreted. Never repeated.",
         ""},
        {"led", "on|off", "switch the board's LEDs on or off",
         "Sends the LED on or off command and waits for the board's answer (not interpreted).",
         ""},
        {"oc1", "on|off", "switch output OC1 on or off",
         "Sends the OC1 on or off command and waits for the board's answer (not interpreted).",
         ""},
        {"oc2", "on|off", "switch output OC2 on or off",
         "Sends the OC2 on or off command and waits for the board's answer (not interpreted).",
         ""},
        {"oc3", "on|off", "switch output OC3 on or off",
         "Sends the OC3 on or off command and waits for the board's answer (not interpreted).",
         ""},
        {"inputs", "", "read inputs IN3, IN4, I1 and I2",
         "Asks for the IN3/IN4 pair, then the I1/I2 pair, and prints each input as active or\n"
         "not active.",
         ""},
        {"done", "", "ask whether the last run reached its target (answer in hex)",
         "Sends QueryDone and prints the board's answer in hex; its layout is not interpreted.",
         ""},
        {"read", "", "read the board's parameters and modes",
         "Sends ReadParameters and prints the parameter block as `key value` lines: subdivision,\n"
         "step_angle, distance, direction, start_frequency, ramp, speed, homing, run_mode,\n"
         "stop_mode, trigger_mode, id. The block is taken twice and accepted when both copies\n"
         "agree (further copies on --retries when they do not).\n" ONCE,
         "once"},
        {"set", "KEY=VALUE...", "change parameters, read them back and compare",
         "Reads the parameter block, merges the given values, sends only the commands whose\n"
         "values changed (MotorSetup, SetStartFrequency, SetSpeed, SetDistance and the mode\n"
         "settings), reads the block again and compares. Keys are those of `read` except id\n"
         "(use set-id); direction takes forward or reverse. A value out of range is reported\n"
         "with its range and nothing is sent. Values are plain decimal numbers; every key except\n"
         "step_angle takes a whole number, and a key may be given once.\n"
         "  --save  then store the parameters in the board (SaveParameters) and wait for its\n"
         "          acknowledgement\n" ONCE,
         "save once"},
        {"backup", "FILE", "save the board's parameters to a parameter file",
         "Reads the parameter block (twice, accepted when both copies agree) and writes it to\n"
         "FILE as a parameter file (JSON with its format version, the date, and the port and ID\n"
         "it came from), which the window can load. The file is written whole or not at all:\n"
         "beside FILE first, synced, then renamed over it. FILE must be a regular file or not\n"
         "exist yet; - writes to standard output.\n" ONCE,
         "once"},
        {"restore", "FILE", "send a parameter file's values, read back and compare",
         "Reads the board's block (nothing is sent when it does not answer), sends every value\n"
         "of the parameter file FILE, reads the block back and reports every value the board\n"
         "did not take. The board's ID is left alone unless --with-id. FILE must be a regular\n"
         "file; - reads standard input. Interrupted or cut off, it says what was sent and what\n"
         "was not.\n"
         "  --save     then store the parameters in the board and wait for the acknowledgement\n"
         "  --with-id  also give the board the file's ID (SetId), after checking that exactly\n"
         "             one board answers on the line\n" ONCE,
         "save with-id once"},
        {"scan", "", "list the boards that answer, by ID",
         "Addresses each ID with ReadParameters and lists the IDs that answer with a one-line\n"
         "summary each as it is found; on a terminal, progress goes to stderr. An answer that\n"
         "stays garbled after the retries is reported as a possible ID clash (two boards with\n"
         "one ID). IDs 189 and 190 (BD, BE) are the identity codes and cannot be addressed, so\n"
         "they are skipped. Interrupted, it keeps and reports the boards found so far.\n"
         "  --ids LIST  the IDs to try: IDs and ranges separated by commas, such as 1,2,7 or\n"
         "              0-10,20 (default 0-255)",
         "ids"},
        {"read-id", "", "ask the board on the line for its ID",
         "Sends ReadId, which every board answers whatever its ID, and prints the ID. Fails\n"
         "when no board or more than one board seems to answer.",
         ""},
        {"set-id", "NEW", "give the one board on the line a new ID",
         "SetId carries no address: every board on the line takes it. So set-id first sends\n"
         "ReadId and refuses when no board or more than one board seems to answer (no answer,\n"
         "or an answer that is not one clean ID reply); then it sends SetId and checks the new\n"
         "ID with ReadId. NEW is 0 to 255, except 189 and 190, which cannot be addressed.\n"
         "  --force  send SetId even when the check fails",
         "force"},
    };
    return commands;
}

#undef ONCE

const CommandInfo *FindCommand(const QString &name)
{
    for (const CommandInfo &c : Commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

std::chrono::milliseconds DefaultTimeout()
{
    const int bits = (kFrameBytes + code::kParameterBlockSize) * kBitsPerByte;
    const int lineMs = (bits * 1000 + kBaud - 1) / kBaud;
    return std::chrono::milliseconds(lineMs + kMarginMs);
}

std::optional<double> PlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> WholeNumberProblem(const QString &text, int low, int high, int *value)
{
    const auto number = PlainNumber(text);
    if (!number)
        return QStringLiteral("'%1' is not a number").arg(text);
    if (*number != std::floor(*number))
        return QStringLiteral("'%1' must be a whole number").arg(text);
    if (*number < low || *number > high)
        return QStringLiteral("%1 is out of range (%2 to %3)").arg(text).arg(low).arg(high);
    *value = static_cast<int>(*number);
    return std::nullopt;
}

std::optional<QList<int>> ParseIdList(const QString &text, QString *problem)
{
    QList<int> ids;
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        const QStringList ends = part.split(u'-');
        int first = 0;
        int last = 0;
        std::optional<QString> bad;
        if (ends.size() > 2 || part.trimmed().isEmpty())
            bad = QStringLiteral("'%1' is not an ID or a range A-B").arg(part);
        else if ((bad = WholeNumberProblem(ends[0], 0, 255, &first)))
            ;
        else if (ends.size() == 2 && (bad = WholeNumberProblem(ends[1], 0, 255, &last)))
            ;
        else if (ends.size() == 1)
            last = first;
        else if (last < first)
            bad = QStringLiteral("the range %1 runs backwards").arg(part);
        if (bad) {
            *problem = *bad;
            return std::nullopt;
        }
        for (int id = first; id <= last; ++id)
            ids << id;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<QString> ParseArguments(const QStringList &arguments, Invocation &out)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringList{QStringLiteral("p"), QStringLiteral("port")}, {},
                                  QStringLiteral("N|DEVICE"));
    const QCommandLineOption id(QStringList{QStringLiteral("i"), QStringLiteral("id")}, {},
                                QStringLiteral("N"));
    const QCommandLineOption timeout(QStringList{QStringLiteral("t"), QStringLiteral("timeout")},
                                     {}, QStringLiteral("MS"));
    const QCommandLineOption retries(QStringLiteral("retries"), {}, QStringLiteral("N"));
    const QCommandLineOption json(QStringList{QStringLiteral("j"), QStringLiteral("json")});
    const QCommandLineOption trace(QStringList{QStringLiteral("v"), QStringLiteral("trace")});
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption save(QStringLiteral("save"));
    const QCommandLineOption withId(QStringLiteral("with-id"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption once(QStringLiteral("once"));
    const QCommandLineOption rtsToggle(QStringLiteral("rts-toggle"));
    const QCommandLineOption ids(QStringLiteral("ids"), {}, QStringLiteral("LIST"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({port, id, timeout, retries, json, trace, quiet, save, withId, force, once,
                       ids, rtsToggle, help, version});
    if (!parser.parse(QStringList{QStringLiteral("pelx")} + arguments))
        return parser.errorText();

    out.help = parser.isSet(help);
    out.version = parser.isSet(version);
    out.json = parser.isSet(json);
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        out.command = positional.first();
        out.arguments = positional.mid(1);
    }
    if (out.help || out.version) {
        if (!out.command.isEmpty() && !FindCommand(out.command))
            return QStringLiteral("unknown command '%1' (see pelx --help)").arg(out.command);
        return std::nullopt;
    }
    if (out.command.isEmpty())
        return QStringLiteral("no command given (see pelx --help)");
    const CommandInfo *command = FindCommand(out.command);
    if (!command)
        return QStringLiteral("unknown command '%1' (see pelx --help)").arg(out.command);

    // A value given twice would silently keep the last; a script that does so has a slip.
    for (const QCommandLineOption *o : {&port, &id, &timeout, &retries, &ids}) {
        if (parser.values(*o).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(o->names().last());
    }

    const QStringList own = QString::fromLatin1(command->options).split(u' ', Qt::SkipEmptyParts);
    for (const QCommandLineOption *o : {&save, &withId, &force, &once, &ids}) {
        if (parser.isSet(*o) && !own.contains(o->names().first()))
            return QStringLiteral("--%1 does not apply to %2").arg(o->names().first(), out.command);
    }
    out.save = parser.isSet(save);
    out.withId = parser.isSet(withId);
    out.force = parser.isSet(force);
    out.once = parser.isSet(once);
    out.trace = parser.isSet(trace);
    out.rtsToggle = parser.isSet(rtsToggle);
    out.quiet = parser.isSet(quiet);
    if (parser.isSet(id))
        out.idText = parser.value(id);
    if (parser.isSet(ids)) {
        QString problem;
        const auto list = ParseIdList(parser.value(ids), &problem);
        if (!list)
            return QStringLiteral("--ids takes IDs 0 to 255 and ranges A-B separated by commas "
                                  "(1,2,7 or 0-10,20): %1")
                .arg(problem);
        out.ids = *list;
    }

    out.timeout = DefaultTimeout();
    if (parser.isSet(timeout)) {
        int ms = 0;
        if (const auto problem = WholeNumberProblem(parser.value(timeout), 1, kMaxTimeoutMs, &ms))
            return QStringLiteral("--timeout takes a number of milliseconds from 1 to %1: %2")
                .arg(kMaxTimeoutMs)
                .arg(*problem);
        out.timeout = std::chrono::milliseconds(ms);
        out.timeoutGiven = true;
    }
    if (parser.isSet(retries)) {
        if (const auto problem =
                WholeNumberProblem(parser.value(retries), 0, kMaxRetries, &out.retries))
            return QStringLiteral("--retries takes 0 to %1: %2").arg(kMaxRetries).arg(*problem);
    }
    out.port = parser.isSet(port) ? parser.value(port) : qEnvironmentVariable("PELX_PORT");
    if (out.port.trimmed().isEmpty())
        return QStringLiteral("--port is required (a port number or a device such as %1), "
                              "or PELX_PORT")
            .arg(ExamplePortName());
    return std::nullopt;
}

QString GeneralHelp()
{
    QString text = QStringLiteral(
        "Usage: pelx --port N|DEVICE [OPTION]... COMMAND [ARGUMENT]...\n"
        "Drives a PELX-RS485 stepper-motor controller board from the command line: each command\n"
        "sends its frame, waits for the board's answer and reports what came back.\n"
        "\n"
        "Options:\n");
    text += QString::fromLatin1(kGlobalOptions).arg(DefaultTimeout().count()).arg(ExamplePortName());
    text += QStringLiteral("\nCommands:\n");
    for (const CommandInfo &c : Commands()) {
        QString left = QString::fromLatin1(c.name);
        if (*c.arguments)
            left += u' ' + QString::fromLatin1(c.arguments);
        text += QStringLiteral("  %1 %2\n").arg(left, -17).arg(QString::fromLatin1(c.summary));
    }
    text += QStringLiteral("\n") + QString::fromLatin1(kExitText);
    text += QStringLiteral("\nMessages go to stderr and data to stdout. `pelx COMMAND --help` "
                           "explains one command.\n");
    return text;
}

QString CommandHelp(const CommandInfo &c)
{
    QString usage = QStringLiteral("Usage: pelx --port N|DEVICE [OPTION]... %1")
                        .arg(QString::fromLatin1(c.name));
    if (*c.arguments)
        usage += u' ' + QString::fromLatin1(c.arguments);
    return usage +
           QStringLiteral("\n%1: %2.\n\n%3\n\n")
               .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.summary),
                    QString::fromLatin1(c.details)) +
           QString::fromLatin1(kExitText);
}

} // namespace pelx::cli
