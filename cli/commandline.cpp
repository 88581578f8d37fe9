// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "commandcodes.h"
#include "portnames.h"

#include <QCommandLineParser>

namespace pelx::cli {

namespace {

constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit
constexpr int kBaud = 9600;      // bits per second
constexpr int kFrameBytes = 10;  // one command frame
constexpr int kMarginMs = 150; // milliseconds for the board to answer and the system to pass it on
constexpr int kMaxTimeoutMs = 60000; // milliseconds

const char kGlobalOptions[] =
    "  --port N|DEVICE  the serial port: a port number as in the window (PELX_COM<N> names\n"
    "                   its device when set), or a device such as %2\n"
    "  --id N           the addressed board's ID, 0 to 255 (default 1)\n"
    "  --timeout MS     how long to wait for each answer (default %1 ms)\n"
    "  --json           print the result on stdout as one JSON object\n"
    "  --trace          show every frame sent and every chunk received on stderr, with\n"
    "                   milliseconds since start and what it meant\n"
    "  --help           show this help, or a command's with `pelx COMMAND --help`\n"
    "  --version        show the version\n";

const char kExitText[] =
    "Exit status: 0 done and verified; 1 the board did not answer in time, answered something\n"
    "else, or read back other values; 2 usage error or a value out of range (nothing sent);\n"
    "3 the port could not be opened, or failed while in use (with the system's reason).\n";

} // namespace

const QList<CommandInfo> &Commands()
{
    static const QList<CommandInfo> commands{
        {"run", "", "run the set distance in the set direction",
         "Sends Run and waits for the board's answer, which is shown in hex.", ""},
        {"stop", "", "stop the motor",
         "Sends Stop and waits for the board's answer, which is shown in hex.", ""},
        {"forward", "", "run forward until IN3 becomes active",
         "Sends Forward and waits for the board's answer, which is shown in hex.", ""},
        {"reverse", "", "run in reverse until IN4 becomes active",
         "Sends Reverse and waits for the board's answer, which is shown in hex.", ""},
        {"led", "on|off", "switch the board's LEDs on or off",
         "Sends the LED on or off command and waits for the board's answer.", ""},
        {"oc1", "on|off", "switch output OC1 on or off",
         "Sends the OC1 on or off command and waits for the board's answer.", ""},
        {"oc2", "on|off", "switch output OC2 on or off",
         "Sends the OC2 on or off command and waits for the board's answer.", ""},
        {"oc3", "on|off", "switch output OC3 on or off",
         "Sends the OC3 on or off command and waits for the board's answer.", ""},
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
         "stop_mode, trigger_mode, id.",
         ""},
        {"set", "KEY=VALUE...", "change parameters, read them back and compare",
         "Reads the parameter block, merges the given values, sends only the commands whose\n"
         "values changed (MotorSetup, SetStartFrequency, SetSpeed, SetDistance and the mode\n"
         "settings), reads the block again and compares. Keys are those of `read` except id\n"
         "(use set-id); direction takes forward or reverse. A value out of range is reported\n"
         "with its range and nothing is sent.\n"
         "  --save  then store the parameters in the board (SaveParameters) and wait for its\n"
         "          acknowledgement",
         "save"},
        {"backup", "FILE", "save the board's parameters to a parameter file",
         "Reads the parameter block and writes it to FILE as a parameter file (JSON with its\n"
         "format version, the date, and the port and ID it came from), which the window can load.",
         ""},
        {"restore", "FILE", "send a parameter file's values, read back and compare",
         "Reads the board's block (nothing is sent when it does not answer), sends every value\n"
         "of the parameter file FILE, reads the block back and reports every value the board\n"
         "did not take. The board's ID is left alone unless --with-id.\n"
         "  --save     then store the parameters in the board and wait for the acknowledgement\n"
         "  --with-id  also give the board the file's ID (SetId), after checking that exactly\n"
         "             one board answers on the line",
         "save with-id"},
        {"scan", "", "list the boards that answer, by ID",
         "Addresses each ID with ReadParameters and lists the IDs that answer with a one-line\n"
         "summary each; progress goes to stderr. An answer that cannot be decoded is reported\n"
         "as a possible ID clash (two boards with one ID). IDs 189 and 190 (BD, BE) are the\n"
         "identity codes and cannot be addressed, so they are skipped.\n"
         "  --ids A-B  the IDs to try (default 0-255), or one ID",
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

std::optional<QString> ParseArguments(const QStringList &arguments, Invocation &out)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("N|DEVICE"));
    const QCommandLineOption id(QStringLiteral("id"), {}, QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("MS"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption trace(QStringLiteral("trace"));
    const QCommandLineOption save(QStringLiteral("save"));
    const QCommandLineOption withId(QStringLiteral("with-id"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption ids(QStringLiteral("ids"), {}, QStringLiteral("A-B"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({port, id, timeout, json, trace, save, withId, force, ids, help, version});
    if (!parser.parse(QStringList{QStringLiteral("pelx")} + arguments))
        return parser.errorText();

    out.help = parser.isSet(help);
    out.version = parser.isSet(version);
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

    const QStringList own = QString::fromLatin1(command->options).split(u' ', Qt::SkipEmptyParts);
    for (const QCommandLineOption *o : {&save, &withId, &force, &ids}) {
        if (parser.isSet(*o) && !own.contains(o->names().first()))
            return QStringLiteral("--%1 does not apply to %2").arg(o->names().first(), out.command);
    }
    out.save = parser.isSet(save);
    out.withId = parser.isSet(withId);
    out.force = parser.isSet(force);
    out.ids = parser.value(ids);
    out.json = parser.isSet(json);
    out.trace = parser.isSet(trace);
    out.port = parser.value(port);
    if (parser.isSet(id))
        out.idText = parser.value(id);

    out.timeout = DefaultTimeout();
    if (parser.isSet(timeout)) {
        bool ok = false;
        const int ms = parser.value(timeout).toInt(&ok);
        if (!ok || ms < 1 || ms > kMaxTimeoutMs)
            return QStringLiteral("--timeout takes a number of milliseconds from 1 to %1")
                .arg(kMaxTimeoutMs);
        out.timeout = std::chrono::milliseconds(ms);
    }
    if (out.port.isEmpty())
        return QStringLiteral("--port is required (a port number or a device such as %1)")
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
