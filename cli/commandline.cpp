// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "argumentchecks.h"
#include "commandcodes.h"
#include "commands.h"
#include "linetime.h"
#include "parametertable.h"
#include "porttext.h"

#include <QCommandLineParser>

#include <algorithm>

namespace pelx::cli {

namespace {

// Holds the command table and the help texts of `pelx`, and turns the argument list into one
// Invocation. ParseArguments lets the Qt parser split the arguments, looks the command up with
// FindCommand, has readCommandOptions check the options against that table entry, and settles the
// port last; the first problem ends the reading and its message is returned, with what was filled
// so far left in `out`. GeneralHelp and CommandHelp build on the same table, so a new entry shows
// up in parsing and help alike. In this text, GeneralHelp fills %1 to %4 by number, not by place.
const char kGlobalOptions[] =
    "  -p, --port N|DEVICE  the serial port: a port number as in the window (PELX_COM<N>\n"
    "                       names its device when set), or a device such as %2;\n"
    "                       without it, the environment variable PELX_PORT\n"
    "  -i, --id N           the addressed board's ID, a whole number 0 to 255 (default 1)\n"
    "  -t, --timeout MS     how long to wait for each answer (default %1 ms); at least the\n"
    "                       line time of the answer plus the wait that ends a reply\n"
    "  --retries N          further tries of a request whose answer did not come, was\n"
    "                       wrong or did not agree with its copy, 0 to %3 (default %4);\n"
    "                       Run, Forward and Reverse are never repeated\n"
    "  -j, --json           print the result on stdout as one JSON object\n"
    "  -q, --quiet          print only the data and the errors\n"
    "  -v, --trace          show every frame sent and every chunk received on stderr, with\n"
    "                       milliseconds since start and what it meant\n"
    "  --rts-toggle         raise RTS while each frame is sent, for an RS-485 converter\n"
    "                       that switches its direction by RTS (default: RTS as the\n"
    "                       system has it)\n"
    "  -h, --help           show this help, or a command's with `pelx COMMAND --help`\n"
    "  --version            show the version\n"
    "\n"
    "Options of single commands (pelx COMMAND --help tells more):\n"
    "  --once               read, backup, set, restore: take the parameter block once instead\n"
    "                       of until two copies agree; the result is not verified\n"
    "  --save               set, restore: then store the parameters in the board\n"
    "                       (SaveParameters) and wait for its acknowledgement\n"
    "  --with-id            restore: also give the board the file's ID (SetId), after\n"
    "                       checking that exactly one board answers\n"
    "  --force              set-id: send SetId even when ReadId does not find one board\n"
    "  --ids LIST           scan: the IDs to try, such as 1,2,7 or 0-10,20 (default 0-255)\n";

// Ends both the general help and a command's help. No placeholder is filled in it, so its numbers
// are typed out and must be kept in step by hand with the kExit constants of the header. A
// signal's status is kExitSignalBase plus its number, such as 128 + 2 = 130 for SIGINT.
const char kExitText[] =
    "Exit status: 0 done and verified (or answered, for a command whose answer is not\n"
    "interpreted); 1 the board did not answer, answered wrongly, read back other values, or a\n"
    "file could not be written; 2 usage error or bad value (nothing sent); 3 the port could\n"
    "not be opened or was lost; 128 + the signal when interrupted: 129 SIGHUP, 130 SIGINT,\n"
    "131 SIGQUIT, 141 SIGPIPE, 143 SIGTERM, and so on for any signal that is no fault.\n";

// A literal, so that the compiler joins it to the text before it. Its two leading spaces, after
// that text's line break, are where detailsText stops refilling lines; without them the option
// line of `read` would run into the paragraph.
#define ONCE "  --once  take the parameter block once instead of twice"
// Where a command's help lists the parameters' names, taken from the parameter table.
#define KEYS "{keys}"

// Every command: its help, its options, and the function that carries it out.
const CommandInfo kCommandTable[] = {
    {"run", "", "run the set distance in the set direction",
     "Sends Run and waits for the board's answer, which is shown in hex; its layout is not\n"
     "interpreted (\"interpreted\": false in --json). Never repeated.",
     "", &RunRun, false},
    {"stop", "", "stop the motor",
     "Sends Stop and waits for the board's answer, which is shown in hex; its layout is not\n"
     "interpreted (\"interpreted\": false in --json).",
     "", &RunStop, false},
    {"forward", "", "run forward until IN3 becomes active",
     "Sends Forward and waits for the board's answer, which is shown in hex.", "", &RunForward, false},
    {"reverse", "", "run in reverse until IN4 becomes active",
     "Sends Reverse and waits for the board's answer, which is shown in hex; its layout is\n"
     "not interpreted. Never repeated.",
     "", &RunReverse, false},
    {"led", "on|off", "switch the board's LEDs on or off",
     "Sends the LED on or off command and waits for the board's answer (not interpreted).",
     "", &RunSwitch, false},
    {"oc1", "on|off", "switch output OC1 on or off",
     "Sends the OC1 on or off command and waits for the board's answer (not interpreted).",
     "", &RunSwitch, false},
    {"oc2", "on|off", "switch output OC2 on or off",
     "Sends the OC2 on or off command and waits for the board's answer (not interpreted).",
     "", &RunSwitch, false},
    {"oc3", "on|off", "switch output OC3 on or off",
     "Sends the OC3 on or off command and waits for the board's answer (not interpreted).",
     "", &RunSwitch, false},
    {"inputs", "", "read inputs IN3, IN4, I1 and I2",
     "Asks for the IN3/IN4 pair, then the I1/I2 pair, and prints each input as active or\n"
     "not active.",
     "", &RunInputs, false},
    {"done", "", "ask whether the last run reached its target (answer in hex)",
     "Sends QueryDone and prints the board's answer in hex; its layout is not interpreted.",
     "", &RunDone, false},
    {"read", "", "read the board's parameters and modes",
     "Sends ReadParameters and prints the parameter block as `key value` lines: " KEYS ". The\n"
     "block is taken twice and accepted when both copies agree (further copies on --retries\n"
     "when they do not).\n" ONCE,
     "once", &RunRead, true},
    {"set", "KEY=VALUE...", "change parameters, read them back and compare",
     "Reads the parameter block, merges the given values, sends only the commands whose\n"
     "values changed (MotorSetup, SetStartFrequency, SetSpeed, SetDistance and the mode\n"
     "settings), reads the block again and compares. Keys are those of `read` except id\n"
     "(use set-id); direction takes forward or reverse. A value out of range is reported\n"
     "with its range and nothing is sent. Values are plain decimal numbers; every key except\n"
     "step_angle takes a whole number, and a key may be given once.\n"
     "  --save  then store the parameters in the board (SaveParameters) and wait for its\n"
     "          acknowledgement\n" ONCE,
     "save once", &RunSet, true},
    {"backup", "FILE", "save the board's parameters to a parameter file",
     "Reads the parameter block (twice, accepted when both copies agree) and writes it to\n"
     "FILE as a parameter file (JSON with its format version, the date, and the port and ID\n"
     "it came from), which the window can load. The file is written whole or not at all:\n"
     "beside FILE first, synced, then renamed over it. FILE must be a regular file or not\n"
     "exist yet; - writes to standard output.\n" ONCE,
     "once", &RunBackup, true},
    {"restore", "FILE", "send a parameter file's values, read back and compare",
     "Reads the board's block (nothing is sent when it does not answer), sends every value\n"
     "of the parameter file FILE, reads the block back and reports every value the board\n"
     "did not take. The board's ID is left alone unless --with-id. FILE must be a regular\n"
     "file; - reads standard input. Interrupted or cut off, it says what was sent and what\n"
     "was not.\n"
     "  --save     then store the parameters in the board and wait for the acknowledgement\n"
     "  --with-id  also give the board the file's ID (SetId), after checking that exactly\n"
     "             one board answers on the line\n" ONCE,
     "save with-id once", &RunRestore, true},
    {"scan", "", "list the boards that answer, by ID",
     "Addresses each ID with ReadParameters and lists the IDs that answer with a one-line\n"
     "summary each as it is found; on a terminal, progress goes to stderr. An answer that\n"
     "stays garbled after the retries is reported as a possible ID clash (two boards with\n"
     "one ID). IDs 189 and 190 (BD, BE) are the identity codes and cannot be addressed, so\n"
     "they are skipped. Interrupted, it keeps and reports the boards found so far.\n"
     "  --ids LIST  the IDs to try: IDs and ranges separated by commas, such as 1,2,7 or\n"
     "              0-10,20 (default 0-255)",
     "ids", &RunScan, true},
    {"read-id", "", "ask the board on the line for its ID",
     "Sends ReadId, which every board answers whatever its ID, and prints the ID. Fails\n"
     "when no board or more than one board seems to answer.",
     "", &RunReadId, false},
    {"set-id", "NEW", "give the one board on the line a new ID",
     "SetId carries no address: every board on the line takes it. So set-id first sends\n"
     "ReadId and refuses when no board or more than one board seems to answer (no answer,\n"
     "or an answer that is not one clean ID reply); then it sends SetId and checks the new\n"
     "ID with ReadId. NEW is 0 to 255, except 189 and 190, which cannot be addressed.\n"
     "  --force  send SetId even when the check fails",
     "force", &RunSetId, false},
};

#undef ONCE
#undef KEYS

} // namespace

// The list is built on the first call and never changes afterwards, so pointers into it, such as
// those FindCommand returns, stay valid until the program exits. It keeps the table's order, which
// is also the order of the general help.
const QList<CommandInfo> &Commands()
{
    static const QList<CommandInfo> commands(std::begin(kCommandTable), std::end(kCommandTable));
    return commands;
}

// Compares whole names, with case, so neither `Read` nor `rea` finds `read`. Returns null for an
// unknown name, which ParseArguments turns into a usage error.
const CommandInfo *FindCommand(const QString &name)
{
    for (const CommandInfo &c : Commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Works through the text part by part and gives up at the first bad one, dropping the IDs
// collected so far. `problem` must not be null and is written only on failure. Only the form and
// the range are checked: 189 and 190 stay in the list when asked for.
std::optional<QList<int>> ParseIdList(const QString &text, QString *problem)
{
    QList<int> ids;
    // Empty parts are kept, so a doubled or trailing comma, as in `1,,2` or `1,`, gives a part
    // that is refused below instead of being passed over. An empty text gives one empty part and
    // is refused the same way.
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        const QStringList ends = part.split(u'-');
        int first = 0;
        int last = 0;
        std::optional<QString> bad;
        // The order of the branches matters. The two conditions that assign `bad` store the reason
        // and choose the branch at once, hence their empty bodies; past them `bad` is empty and
        // the ends hold checked numbers that can be compared. `1-2-3` has three ends and stops at
        // the first branch, `5-3` reaches the last one and is refused, and `4-4` passes as the
        // single ID 4.
        if (ends.size() > 2 || part.trimmed().isEmpty())
            bad = QStringLiteral("'%1' is not an ID or a range A-B").arg(part);
        else if ((bad = WholeNumberProblem(ends[0], 0, kLastId, &first)))
            ;
        else if (ends.size() == 2 && (bad = WholeNumberProblem(ends[1], 0, kLastId, &last)))
            ;
        else if (ends.size() == 1)
            last = first;
        else if (last < first)
            bad = QStringLiteral("the range %1 runs backwards").arg(part);
        if (bad) {
            *problem = *bad;
            return std::nullopt;
        }
        // Both ends are included, so `0-10` adds 11 IDs. Since each end was checked against
        // kLastId, one part cannot add more than kLastId + 1 numbers, whatever was typed.
        for (int id = first; id <= last; ++id)
            ids << id;
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first: `1-3,2` has
    // collected 1, 2, 3, 2, which becomes 1, 2, 2, 3 and then 1, 2, 3.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

namespace {

// The options `pelx` knows, with the names and value names the parser reads.
struct Options
{
    // The third argument, a value name, makes an option take a value; the options without one are
    // switches. The descriptions stay empty, as the help comes from the texts above and not from
    // the parser. Where port, id and timeout have two names the long one stands last, because
    // readCommandOptions puts names().last() after `--` in its message.
    QCommandLineOption port{QStringList{QStringLiteral("p"), QStringLiteral("port")}, {},
                            QStringLiteral("N|DEVICE")};
    QCommandLineOption id{QStringList{QStringLiteral("i"), QStringLiteral("id")}, {},
                          QStringLiteral("N")};
    QCommandLineOption timeout{QStringList{QStringLiteral("t"), QStringLiteral("timeout")}, {},
                               QStringLiteral("MS")};
    QCommandLineOption retries{QStringLiteral("retries"), {}, QStringLiteral("N")};
    QCommandLineOption json{QStringList{QStringLiteral("j"), QStringLiteral("json")}};
    QCommandLineOption trace{QStringList{QStringLiteral("v"), QStringLiteral("trace")}};
    QCommandLineOption quiet{QStringList{QStringLiteral("q"), QStringLiteral("quiet")}};
    // This name and those of withId, force, once and ids must match the words in the table's
    // `options` strings exactly, since readCommandOptions compares the two.
    QCommandLineOption save{QStringLiteral("save")};
    QCommandLineOption withId{QStringLiteral("with-id")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption once{QStringLiteral("once")};
    QCommandLineOption rtsToggle{QStringLiteral("rts-toggle")};
    QCommandLineOption ids{QStringLiteral("ids"), {}, QStringLiteral("LIST")};
    QCommandLineOption help{QStringList{QStringLiteral("help"), QStringLiteral("h")}};
    QCommandLineOption version{QStringLiteral("version")};

    // An option has to be in this list to be known to the parser; one that is only a field above
    // would be refused as unknown when typed.
    QList<QCommandLineOption> all() const
    {
        return {port, id, timeout, retries, json, trace, quiet, save, withId, force, once, ids,
                rtsToggle, help, version};
    }
};

// The options of a command found in the table: each given once, only the command's own, and
// the values that must be numbers read as numbers.
std::optional<QString> readCommandOptions(const QCommandLineParser &parser, const Options &o,
                                          const CommandInfo &command, Invocation &out)
{
    // A value given twice would silently keep the last; a script that does so has a slip.
    for (const QCommandLineOption *option : {&o.port, &o.id, &o.timeout, &o.retries, &o.ids}) {
        // Both spellings count together, so `-p 1 --port 2` gives two values and is refused as
        // --port. Switches are left out of the list, as repeating one changes nothing.
        if (parser.values(*option).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(option->names().last());
    }
    // `save with-id once` becomes three names and an empty string an empty list, so a command
    // without options of its own refuses all five below: `pelx run --once` ends with "--once does
    // not apply to run". The global options are not held against this list.
    const QStringList own = QString::fromLatin1(command.options).split(u' ', Qt::SkipEmptyParts);
    for (const QCommandLineOption *option : {&o.save, &o.withId, &o.force, &o.once, &o.ids}) {
        if (parser.isSet(*option) && !own.contains(option->names().first()))
            return QStringLiteral("--%1 does not apply to %2")
                .arg(option->names().first(), out.command);
    }
    // By now a set --save, --with-id, --force or --once is known to belong to the command, so
    // these can be copied without asking which command it is.
    out.save = parser.isSet(o.save);
    out.withId = parser.isSet(o.withId);
    out.force = parser.isSet(o.force);
    out.once = parser.isSet(o.once);
    out.trace = parser.isSet(o.trace);
    out.rtsToggle = parser.isSet(o.rtsToggle);
    out.quiet = parser.isSet(o.quiet);
    // Kept as typed, with no check of its range here. Without --id the default text of the
    // Invocation stands.
    if (parser.isSet(o.id))
        out.idText = parser.value(o.id);
    // Without --ids the list stays empty, which stands for the whole range. A list that was given
    // cannot be empty, because ParseIdList refuses a part that yields no ID, so the two cases stay
    // apart.
    if (parser.isSet(o.ids)) {
        QString problem;
        const auto list = ParseIdList(parser.value(o.ids), &problem);
        if (!list)
            return QStringLiteral("--ids takes IDs 0 to 255 and ranges A-B separated by commas "
                                  "(1,2,7 or 0-10,20): %1")
                .arg(problem);
        out.ids = *list;
    }
    // Set first, so that it holds when --timeout is absent. timeoutGiven tells a typed value from
    // the default even when both are the same number.
    out.timeout = DefaultTimeout();
    if (parser.isSet(o.timeout)) {
        const auto timeout = CheckTimeout(parser.value(o.timeout));
        // The result holds either a Problem or the value. get_if gives null in the second case, so
        // the std::get after it cannot throw.
        if (const Problem *problem = std::get_if<Problem>(&timeout))
            return problem->message;
        out.timeout = std::get<std::chrono::milliseconds>(timeout);
        out.timeoutGiven = true;
    }
    // Without --retries, the kDefaultRetries the Invocation starts with is kept.
    if (parser.isSet(o.retries)) {
        const auto retries = CheckRetries(parser.value(o.retries));
        if (const Problem *problem = std::get_if<Problem>(&retries))
            return problem->message;
        out.retries = std::get<int>(retries);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ParseArguments(const QStringList &arguments, Invocation &out)
{
    QCommandLineParser parser;
    // A single dash followed by several letters is read as one long option: `-port 3` means
    // `--port 3`, while `-jq` is looked up as `--jq` and refused instead of being taken as -j and
    // -q.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options o;
    parser.addOptions(o.all());
    // The parser skips the first element as the program's name, and `arguments` comes without it,
    // so one is put in front; otherwise the first real argument would be lost. Unlike process(),
    // parse() returns on an error and does not end the program.
    if (!parser.parse(QStringList{QStringLiteral("pelx")} + arguments))
        return parser.errorText();

    // These three are filled before the checks that follow, so they hold even when a later check
    // returns a message. When the parser itself fails, `out` is still untouched.
    out.help = parser.isSet(o.help);
    out.version = parser.isSet(o.version);
    out.json = parser.isSet(o.json);
    // Options are already taken out, wherever they stood: `pelx -p 3 set --save speed=5` leaves
    // `set` as the command and `speed=5` as its one argument.
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        out.command = positional.first();
        out.arguments = positional.mid(1);
    }
    // Help and version need neither a port nor valid option values, so they return before those
    // are looked at. A command named along with them must still exist, while `--help` alone leaves
    // the command empty and passes.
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
    // Needs out.command, set above, for its messages, and the table entry for the options allowed.
    // As it runs before the port is settled, a wrong option is reported ahead of a missing port.
    if (auto problem = readCommandOptions(parser, o, *command, out))
        return problem;
    // An absent --port is passed on as nullopt and not as an empty text, so that an empty value
    // that was typed can be told from no option at all.
    out.port = PortTextOrVariable(parser.isSet(o.port) ? std::optional(parser.value(o.port))
                                                       : std::nullopt,
                                  QProcessEnvironment::systemEnvironment());
    if (const auto problem = CheckPortGiven(out.port))
        return problem->message;
    // No message means success: the command exists, its options apply and the port passed its
    // check. The number of the command's arguments and the form of idText have not been looked at
    // here.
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
    // Each arg() fills the lowest-numbered placeholder left, so the calls follow the numbers and
    // not the places in the text, where %2 stands before %1. They work on this piece only, not on
    // what `text` already holds.
    text += QString::fromLatin1(kGlobalOptions)
                .arg(DefaultTimeout().count())
                .arg(ExamplePortName())
                .arg(kMaxRetries)
                .arg(kDefaultRetries);
    text += QStringLiteral("\nCommands:\n");
    for (const CommandInfo &c : Commands()) {
        QString left = QString::fromLatin1(c.name);
        if (*c.arguments)
            left += u' ' + QString::fromLatin1(c.arguments);
        // The negative width pads on the right to 17 characters, so that the summaries line up:
        // `led on|off` has 10 and gets 7 spaces. The longest entry, `set KEY=VALUE...`, has 16;
        // one over 17 would not be cut but would push its summary to the right.
        text += QStringLiteral("  %1 %2\n").arg(left, -17).arg(QString::fromLatin1(c.summary));
    }
    text += QStringLiteral("\n") + QString::fromLatin1(kExitText);
    text += QStringLiteral("\nMessages go to stderr and data to stdout. `pelx COMMAND --help` "
                           "explains one command.\n");
    return text;
}

namespace {

// The help text of `c`, with the parameters' names where it lists them, and the lines of its
// first paragraph filled again to the help's width.
QString detailsText(const CommandInfo &c)
{
    QString text = QString::fromLatin1(c.details);
    // Only the text of `read` carries the marker; the others keep the line breaks they were typed
    // with.
    if (!text.contains(QLatin1String("{keys}")))
        return text;
    QStringList keys;
    for (const ParameterRow &row : kParameterTable)
        keys << QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
    text.replace(QLatin1String("{keys}"), keys.join(QLatin1String(", ")));
    // The first line break followed by two spaces begins the option lines, whose layout has to
    // survive. Everything before it is treated as one paragraph.
    qsizetype end = text.indexOf(QLatin1String("\n  "));
    if (end < 0)
        end = text.size();
    constexpr qsizetype kWidth = 88; // characters, as the texts of the command table
    QString filled;
    qsizetype lineStart = 0;
    // simplified() turns the typed line breaks into single spaces, so the paragraph can be broken
    // anew now that the names have made it longer.
    for (const QString &word : text.left(end).simplified().split(u' ')) {
        // The 1 is the space before the word: on a line of 80 characters a word of 7 still fits
        // (80 + 1 + 7 = 88), and one of 8 starts a new line. The first test keeps a word that is
        // itself too wide from leaving an empty line before it.
        if (filled.size() > lineStart && filled.size() - lineStart + 1 + word.size() > kWidth) {
            filled += u'\n';
            lineStart = filled.size();
        } else if (filled.size() > lineStart) {
            filled += u' ';
        }
        filled += word;
    }
    // The rest begins with the line break found above, so the option lines start on their own
    // line; it is empty when there were none.
    return filled + text.mid(end);
}

} // namespace

QString CommandHelp(const CommandInfo &c)
{
    QString usage = QStringLiteral("Usage: pelx --port N|DEVICE [OPTION]... %1")
                        .arg(QString::fromLatin1(c.name));
    // Tests the first character: a command without arguments has an empty string here, so the
    // pointer must not be null.
    if (*c.arguments)
        usage += u' ' + QString::fromLatin1(c.arguments);
    // All three texts go into one arg() call, which fills the placeholders together, so a percent
    // sign inside a details text is not taken for a placeholder. The usage line and the exit text
    // are joined on outside that call.
    return usage +
           QStringLiteral("\n%1: %2.\n\n%3\n\n")
               .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.summary),
                    detailsText(c)) +
           QString::fromLatin1(kExitText);
}

} // namespace pelx::cli
