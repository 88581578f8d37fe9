// SPDX-License-Identifier: MIT
// pelx-board-sim: plays one PELX-RS485 board on a pseudo-terminal, so that the console, its
// tests and scripts can be run against the wire protocol without hardware.

#include "board.h"
#include "bus.h"
#include "controlchannel.h"
#include "linesettings.h"
#include "parameters.h"
#include "pseudoterminal.h"
#include "replyline.h"
#include "simio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace pelx::sim;

namespace {

// Turns the command line into a running board, or a bus of boards, on a pseudo-terminal. main()
// checks the options, loads the saved parameters, lets the IDs from the command line replace the
// saved ones, and then builds the terminal, the link, the reply line, the boards and the control
// channel in that order. From then on the Qt event loop drives the work: bytes on the master go to
// the Bus or the single Board, and closes of the slave lead to clearing exclusive mode. A signal
// reaches the loop as a byte through this pipe (0 is read, 1 is written by the handler).
int g_signalPipe[2] = {-1, -1};

// Only records the signal; the event loop does the work of shutting down.
extern "C" void onSignal(int signal)
{
    // The handler can run between a failed system call and the code that reads its errno; without
    // saving it, the write below could replace that value.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // write() may be called from a signal handler, while Qt and the logging may not. The pipe is
    // non-blocking, so a full one loses this byte instead of hanging; the bytes already in it
    // still wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignalHandlers(QString *error)
{
    // The pipe has to exist before the handlers are set, because onSignal writes to
    // g_signalPipe[1], which is -1 until then.
    if (::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe2 failed");
        return false;
    }
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls go on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        *error = QStringLiteral("sigaction failed");
        return false;
    }
    return true;
}

// A closed standard descriptor would be handed out again by the next open() and then taken for
// stdin or stdout; fill the gaps with /dev/null first.
void fillStandardDescriptors()
{
    // Counting upwards matters: when fd is tested, the lower descriptors have already been dealt
    // with, so a closed fd is the lowest free one.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", O_RDWR); // takes the lowest free descriptor, which is fd
}

// Returns the exit status, so that main() can end with "return fail(...)". Leaving main() that way
// still destroys the objects built so far, which closes the terminal and removes the link.
int fail(const QString &message)
{
    logLine(QStringLiteral("error: %1").arg(message));
    return 1;
}

// An option that is not given counts as 0.0; only a bad value gives nullopt. A caller must
// therefore test the optional itself, since a chance of 0 is a valid result.
std::optional<double> chanceOption(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        return 0.0;
    bool ok = false;
    const double p = parser.value(name).toDouble(&ok);
    if (!ok || !(p >= 0 && p <= 1))
        return std::nullopt;
    return p;
}

// "1,2,7": IDs 0..255, at least one, repeats allowed (two boards sharing an ID).
std::optional<std::vector<std::uint8_t>> parseIdList(const QString &text)
{
    std::vector<std::uint8_t> ids;
    // An empty text splits into one empty part, which toUInt() refuses, so "" and "1,,2" both give
    // nullopt and a returned list has at least one ID. main() relies on that, as it takes an empty
    // board list to mean a single board.
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const uint id = part.trimmed().toUInt(&ok);
        if (!ok || id > 255)
            return std::nullopt;
        ids.push_back(static_cast<std::uint8_t>(id));
    }
    return ids;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QCoreApplication and anything else that may open a descriptor, or that
    // descriptor could land on 0, 1 or 2.
    fillStandardDescriptors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelx-board-sim"));
    logLine(QStringLiteral("pelx-board-sim starting"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays one PELX-RS485 board on a pseudo-terminal. Control commands on "
                       "stdin (type help), log on stderr."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Symbolic link to the board's serial device."),
        QStringLiteral("path"));
    const QCommandLineOption idOption(
        QStringLiteral("id"), QStringLiteral("Device ID, 0..255 (default 1, or the saved one)."),
        QStringLiteral("n"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"), QStringLiteral("File that SaveParameters writes; read at start."),
        QStringLiteral("file"));
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Send replies at 9600-baud byte time."));
    const QCommandLineOption firstFfOption(
        QStringLiteral("first-ff"),
        QStringLiteral("Put an extra 0xFF in front of the first reply."));
    const QCommandLineOption dropOption(QStringLiteral("drop"),
                                        QStringLiteral("Chance 0..1 that a reply is dropped."),
                                        QStringLiteral("p"));
    const QCommandLineOption corruptOption(
        QStringLiteral("corrupt"), QStringLiteral("Chance 0..1 that a byte of a reply is changed."),
        QStringLiteral("p"));
    const QCommandLineOption corruptBytesOption(
        QStringLiteral("corrupt-bytes"),
        QStringLiteral("Chance 0..1 that each byte of a reply is changed."), QStringLiteral("p"));
    const QCommandLineOption splitOption(
        QStringLiteral("split"), QStringLiteral("Chance 0..1 that a reply is sent in two parts."),
        QStringLiteral("p"));
    const QCommandLineOption latencyOption(
        QStringLiteral("latency"),
        QStringLiteral("Deliver like a USB bridge: replies at 9600-baud byte time, handed over "
                       "every MS milliseconds (0..1000, default 0: off)."),
        QStringLiteral("ms"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the fault draws (default random)."),
                                        QStringLiteral("n"));
    const QCommandLineOption idsOption(
        QStringLiteral("ids"),
        QStringLiteral("Play a bus of several boards with these IDs, e.g. 1,2,7."),
        QStringLiteral("list"));
    parser.addOptions({linkOption, idOption, stateOption, paceOption, firstFfOption, dropOption,
                       corruptOption, corruptBytesOption, splitOption, latencyOption, seedOption, idsOption});
    // Ends the process itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);

    if (!parser.isSet(linkOption))
        return fail(QStringLiteral("--link PATH is required"));

    LineFaults faults;
    faults.pace = parser.isSet(paceOption);
    faults.firstFf = parser.isSet(firstFfOption);
    const auto drop = chanceOption(parser, dropOption.names().first());
    const auto corrupt = chanceOption(parser, corruptOption.names().first());
    const auto split = chanceOption(parser, splitOption.names().first());
    const auto corruptBytes = chanceOption(parser, corruptBytesOption.names().first());
    if (!drop || !corrupt || !split || !corruptBytes)
        return fail(QStringLiteral("--drop, --corrupt, --corrupt-bytes and --split take a chance "
                                   "from 0 to 1"));
    faults.corruptBytes = *corruptBytes;
    faults.drop = *drop;
    faults.corrupt = *corrupt;
    faults.split = *split;
    if (parser.isSet(latencyOption)) {
        bool ok = false;
        const int ms = parser.value(latencyOption).toInt(&ok);
        if (!ok || ms < 0 || ms > 1000)
            return fail(QStringLiteral("--latency takes milliseconds from 0 to 1000"));
        faults.latency = std::chrono::milliseconds(ms);
    }

    // The start-up log prints the seed in use, so a randomly drawn one can be given to --seed in a
    // later run.
    std::uint32_t seed = std::random_device{}();
    if (parser.isSet(seedOption)) {
        bool ok = false;
        seed = parser.value(seedOption).toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed takes a number 0..4294967295"));
    }

    const QString statePath = parser.value(stateOption);
    std::vector<Parameters> busBoards;
    // A single entry still makes a bus: "--ids 5" runs a Bus with one board and reads the state
    // file in its section form.
    if (parser.isSet(idsOption)) {
        if (parser.isSet(idOption))
            return fail(QStringLiteral("--id and --ids exclude each other"));
        const auto ids = parseIdList(parser.value(idsOption));
        if (!ids)
            return fail(QStringLiteral("--ids takes IDs 0..255 separated by commas"));
        const BusLoadResult loaded = loadBusParameters(statePath, static_cast<int>(ids->size()));
        if (!loaded.boards)
            return fail(QStringLiteral("cannot use %1: %2").arg(statePath, loaded.error));
        busBoards = *loaded.boards;
        // The IDs given on the command line win over those in the state file, and section K
        // belongs to the K-th ID whatever ID it holds. The load was asked for ids->size() boards,
        // so both lists have the same length.
        for (std::size_t i = 0; i < ids->size(); ++i)
            busBoards[i].id = (*ids)[i];
    }
    Parameters parameters;
    // A non-empty busBoards marks bus mode from here on. The bus has already read the state file,
    // whose "[board K]" sections are not the plain key=value form read here.
    if (!statePath.isEmpty() && busBoards.empty()) {
        const LoadResult loaded = loadParameters(statePath);
        if (!loaded.parameters)
            return fail(QStringLiteral("cannot use %1: %2").arg(statePath, loaded.error));
        parameters = *loaded.parameters;
    }
    // Comes after the load, so that --id replaces the saved ID; the other saved values stay.
    if (parser.isSet(idOption)) {
        bool ok = false;
        const uint id = parser.value(idOption).toUInt(&ok);
        if (!ok || id > 255)
            return fail(QStringLiteral("--id takes a number 0..255"));
        parameters.id = static_cast<std::uint8_t>(id);
    }

    QString error;
    // Set before the link is made: from here on SIGINT and SIGTERM only leave a byte in the pipe,
    // where the default action would end the process without running the destructor that removes
    // the link.
    if (!installSignalHandlers(&error))
        return fail(error);
    const std::unique_ptr<PseudoTerminal> pty = PseudoTerminal::open(&error);
    if (!pty)
        return fail(error);
    // Declared after pty and therefore destroyed before it, so the link is taken away while the
    // slave it points at still exists.
    const std::unique_ptr<DeviceLink> link =
        DeviceLink::create(parser.value(linkOption), pty->slavePath(), &error);
    if (!link)
        return fail(error);

    ReplyLine line(pty->masterFd(), faults, seed);
    // Asks afresh at each call, because a client may change its settings at any time. The board's
    // own slave descriptor shows them, as the settings belong to the device and not to one open
    // descriptor.
    line.setClientSettings([&pty] { return ReadLineSettings(pty->slaveFd()); });
    std::unique_ptr<Bus> bus;
    std::unique_ptr<Board> single;
    if (!busBoards.empty())
        bus = std::make_unique<Bus>(busBoards, statePath, line);
    else
        single = std::make_unique<Board>(parameters, statePath, line);
    // The control channel starts on the first board of a bus; "board K" can move it to another.
    Board &board = bus ? bus->board(0) : *single;

    QSocketNotifier received(pty->masterFd(), QSocketNotifier::Read);
    QObject::connect(&received, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        // The master is non-blocking, so a wake-up with nothing to read returns at once with n <
        // 0. Input beyond 4096 bytes stays in the terminal and activates the notifier again.
        const ssize_t n = ::read(pty->masterFd(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        if (bus)
            bus->receive(QByteArrayView(buffer, n));
        else
            single->receive(QByteArrayView(buffer, n));
    });

    // A client that ends without closing the port cleanly (killed by a signal, as a console
    // ended by SIGTERM is) leaves the slave in exclusive mode; clear it, so that the next
    // client can open the board.
    QSocketNotifier closed(pty->closeWatchFd(), QSocketNotifier::Read);
    QObject::connect(&closed, &QSocketNotifier::activated, &app, [&] {
        // Reading the events is also what makes the watch descriptor quiet again; without it the
        // notifier would fire over and over.
        if (pty->clientClosed() == 0)
            return;
        if (pty->clearExclusiveMode())
            logLine(QStringLiteral("a client closed the port and left it in exclusive mode: "
                                   "cleared, the next client can open it"));
        else
            logLine(QStringLiteral("a client closed the port"));
    });

    // Without a terminal or pipe on stdin (a service, CI) the channel just sees its end at once.
    ControlChannel control(STDIN_FILENO, board, line);
    // K counts from 1, the bus from 0: with --ids 1,2,7, "board 3" picks index 2, the board with
    // ID 7, while 0 and 4 give null and are refused.
    if (bus)
        control.setBoardSelector(
            [&](int k) { return k >= 1 && k <= bus->size() ? &bus->board(k - 1) : nullptr; });

    // A signal that came during start-up is not lost: its byte waits in the pipe and activates
    // this notifier once exec() runs.
    QSocketNotifier signalled(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &app, [&] {
        unsigned char signal = 0;
        if (::read(g_signalPipe[0], &signal, 1) == 1)
            logLine(QStringLiteral("signal %1: stopping").arg(signal));
        QCoreApplication::quit();
    });

    logLine(QStringLiteral("board ID %1 on %2, link %3, seed %4")
                .arg(bus ? parser.value(idsOption) : QString::number(parameters.id))
                .arg(pty->slavePath(), parser.value(linkOption))
                .arg(seed));
    // Printed last, when the link and the notifiers are in place, so a program waiting for this
    // line can open the port at once; what it sends waits in the terminal until exec() reads it.
    outputLine(QStringLiteral("ready %1").arg(pty->slavePath()));
    const int status = QCoreApplication::exec();
    logLine(QStringLiteral("stopped"));
    return status;
}
