// SPDX-License-Identifier: MIT
// The console measured end to end: the real window and the real MSComm on a pseudo-terminal
// whose other end this program holds (or the virtual board behind a link), with the event loop
// running as in the application. Where the micro-benchmarks time the pieces, this program
// times what the operator and the line see:
//   a. a click until its frame can be read at the other end of the line;
//   b. a ReadParameters round trip through the virtual board until every field is refilled, as
//      it answers at once and as it delivers through a USB bridge's latency timer;
//   c. a sustained stream of replies and line noise at full pseudo-terminal speed: bytes logged
//      and decoded per second, and how late a 10 ms timer on the console's event loop runs;
//   d. one 10-byte reply from the write until the receive handler has returned and until the
//      log has been repainted, on an empty log and after the stream;
//   e. CPU time while the connected console sits idle, and the peak resident memory after the
//      stream;
//   f. the whole process's CPU time per receive event at the line's own pace, for a 10-byte
//      acknowledgement, an unrecognised 10-byte chunk and a 256-byte chunk, each on a log of
//      10 k and 1 M characters, and the resident memory idle and after the stream;
//   g. the whole process's CPU time per megabyte of 10-byte acknowledgements arriving back to
//      back at the line's 960 bytes a second, written by a child process;
//   h. the floor: a bare Qt window that only reads the line, waits out the quiet time and
//      repaints a blank box;
//   i. the console and the floor each in a process of its own, measured from outside in the same
//      way: start-up until the window is on the screen, memory idle and after a 2 MB flood, CPU
//      time per receive event and per megabyte of the paced stream, and the console's figures
//      over the floor's;
//   j. on xcb, the console's program against the bare form (the console's form in Qt's own
//      classes and nothing else), each started in turn and timed from outside until its window is
//      mapped and drawn, and the console's start-up over the form's.
// --mode xcb runs all of it on a real X server (Xvfb with the xcb platform), where painting and
// flushing to the X server cost what they cost on an operator's machine; the default offscreen
// platform draws into memory and leaves most of that out.
// Each figure is printed beside what the 9600-baud line itself takes, and beside its target. The
// exit status is 1 only when a measurement could not be made (a frame that never came, a log
// that missed bytes); a missed target is reported, never failed.

#include "boardprocess.h"
#include "console.h"
#include "formbinding.h"
#include "look.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "paintcounter.h"
#include "ptypair.h"
#include "quiettime.h"
#include "startupwatch.h"
#include "receivelog.h"
#include "tracemodel.h"
#include "tracewindow.h"
#include "waituntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using namespace pelx;
using Clock = std::chrono::steady_clock;

namespace {

// What the 9600-baud 8N1 line takes: ten bit times a byte.
constexpr double kByteMs = 10.0 / 9600.0 * 1000.0; // milliseconds
constexpr double kLineBytesPerSecond = 960.0;

constexpr int kWaitMs = 2000; // longest wait for one frame, reply or repaint; normally microseconds

// ---------------------------------------------------------------------------------------------
// Options and report

struct Options
{
    int clicks = 10'000;
    int roundtrips = 1'000;
    qint64 ingestBytes = 10'000'000;
    int samples = 200; // per-chunk samples at each log length
    double idleSeconds = 10.0;
    int eventSamples = 100;  // receive events timed per case of (f)
    int eventPeriodMs = 100; // one event this often, as a board answering at the line's pace
    double streamSeconds = 20.0; // of replies back to back at the line's pace, for (g)
    int launches = 15;           // of the console and of the bare form each, for (j)
    unsigned seed = 1;
    bool json = false;
    bool soloOnly = false; // --only solo: (i) alone
    QString board = QStringLiteral(PELX_BOARD_SIM);
};

const char kUsage[] =
    "usage: pelx-bench-endtoend [--json] [--clicks N] [--roundtrips N] [--ingest-bytes N]\n"
    "                           [--samples N] [--idle-seconds S] [--event-samples N]\n"
    "                           [--event-period-ms MS] [--stream-seconds S] [--seed N]\n"
    "                           [--launches N] [--board PATH]\n"
    "                           [--mode offscreen|xcb] [--only solo]\n"
    "  --clicks N        clicks timed from click to frame on the line (default 10000)\n"
    "  --roundtrips N    ReadParameters round trips through the virtual board (default 1000)\n"
    "  --ingest-bytes N  bytes of the sustained receive stream (default 10000000)\n"
    "  --samples N       single replies timed on an empty and on a full log (default 200)\n"
    "  --idle-seconds S  connected idle time whose CPU use is measured (default 10)\n"
    "  --event-samples N receive events timed per case of the per-event cost (default 100)\n"
    "  --event-period-ms MS  one receive event this often (default 100; at least 60, longer\n"
    "                    than the log's repaint interval, so that every event repaints at once)\n"
    "  --stream-seconds S  replies back to back at 960 bytes a second whose CPU time per MB is\n"
    "                    measured (default 20)\n"
    "  --mode M          offscreen (default, or QT_QPA_PLATFORM) or xcb: the X server that\n"
    "                    DISPLAY names, e.g. Xvfb\n"
    "  --launches N      start-ups of the console and of the bare form each, on xcb\n"
    "                    (default 15)\n"
    "  --only solo       only the console and the floor each in a process of its own, the\n"
    "                    start-ups against the bare form, and their ratios\n"
    "  --seed N          seed of the stream's content and chunk sizes (default 1)\n"
    "  --board PATH      the virtual board program (default: the one built with this)\n"
    "  --json            one {\"name\":...} line per figure instead of the table\n";

std::optional<Options> parseOptions(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--json") {
            o.json = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString v = args[++i];
        bool ok = false;
        if (a == u"--clicks")
            o.clicks = v.toInt(&ok);
        else if (a == u"--roundtrips")
            o.roundtrips = v.toInt(&ok);
        else if (a == u"--ingest-bytes")
            o.ingestBytes = v.toLongLong(&ok);
        else if (a == u"--samples")
            o.samples = v.toInt(&ok);
        else if (a == u"--idle-seconds")
            o.idleSeconds = v.toDouble(&ok);
        else if (a == u"--event-samples")
            o.eventSamples = v.toInt(&ok);
        else if (a == u"--event-period-ms")
            o.eventPeriodMs = v.toInt(&ok);
        else if (a == u"--stream-seconds")
            o.streamSeconds = v.toDouble(&ok);
        else if (a == u"--launches")
            o.launches = v.toInt(&ok);
        else if (a == u"--mode")
            ok = v == u"offscreen" || v == u"xcb"; // read before the application starts
        else if (a == u"--only")
            ok = (o.soloOnly = v == u"solo");
        else if (a == u"--seed")
            o.seed = v.toUInt(&ok);
        else if (a == u"--board") {
            o.board = v;
            ok = !v.isEmpty();
        }
        if (!ok)
            return std::nullopt;
    }
    if (o.clicks < 1 || o.roundtrips < 1 || o.ingestBytes < 64 || o.samples < 1 ||
        !(o.idleSeconds > 0) || o.eventSamples < 1 || o.eventPeriodMs < 60 ||
        !(o.streamSeconds > 0) || o.streamSeconds > 3600 || o.launches < 1)
        return std::nullopt;
    return o;
}

// One figure of the report. `met` is empty for a figure without a target.
struct Figure
{
    std::string name;
    double value = 0;
    std::string unit;
    std::int64_t samples = 0;
    std::string target; // e.g. "<= 100 us"; empty for none
    std::optional<bool> met;
    std::string line; // what the line itself takes, e.g. "frame 10.4 ms"
};

std::string jsonEscaped(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

class Report
{
public:
    explicit Report(bool json) : m_json(json) {}

    void add(Figure f)
    {
        if (m_json)
            printJson(f);
        m_figures.push_back(std::move(f));
    }

    // A measurement that could not be made; the run then exits with 1.
    void error(const std::string &name, const std::string &what)
    {
        m_failed = true;
        if (m_json)
            std::printf("{\"name\":\"%s\",\"error\":\"%s\"}\n", jsonEscaped(name).c_str(),
                        jsonEscaped(what).c_str());
        else
            std::fprintf(stderr, "%s: ERROR %s\n", name.c_str(), what.c_str());
        std::fflush(stdout);
    }

    bool failed() const { return m_failed; }

    void printTable() const
    {
        if (m_json)
            return;
        std::printf("%-34s %12s %-7s %-18s %-5s %s\n", "figure", "value", "unit", "target", "met",
                    "line (9600 8N1)");
        for (const Figure &f : m_figures) {
            const char *met = !f.met ? "" : *f.met ? "yes" : "NO";
            std::printf("%-34s %12s %-7s %-18s %-5s %s\n", f.name.c_str(), number(f.value).c_str(),
                        f.unit.c_str(), f.target.c_str(), met, f.line.c_str());
        }
        std::fflush(stdout);
    }

private:
    static std::string number(double v)
    {
        char buf[32];
        if (std::fabs(v) >= 1000 || v == std::floor(v))
            std::snprintf(buf, sizeof buf, "%.0f", v);
        else if (std::fabs(v) >= 10)
            std::snprintf(buf, sizeof buf, "%.1f", v);
        else
            std::snprintf(buf, sizeof buf, "%.3g", v);
        return buf;
    }

    static void printJson(const Figure &f)
    {
        std::printf("{\"name\":\"%s\",\"value\":%.6g,\"unit\":\"%s\",\"samples\":%lld",
                    jsonEscaped(f.name).c_str(), f.value, jsonEscaped(f.unit).c_str(),
                    static_cast<long long>(f.samples));
        if (!f.target.empty())
            std::printf(",\"target\":\"%s\",\"met\":%s", jsonEscaped(f.target).c_str(),
                        *f.met ? "true" : "false");
        std::printf(",\"line\":\"%s\"}\n", jsonEscaped(f.line).c_str());
        std::fflush(stdout);
    }

    bool m_json;
    bool m_failed = false;
    std::vector<Figure> m_figures;
};

// The value at fraction `q` of the sorted samples (nearest rank).
double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

double microsecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// ---------------------------------------------------------------------------------------------
// The line

// A raw pseudo-terminal whose master side this program holds; the console opens the slave by
// its path as its serial port.
using Pty = PtyPair;

// The log text of `bytes`: each byte's hex digits without leading zero and a blank.
qsizetype logLength(const std::uint8_t *bytes, std::size_t size)
{
    qsizetype n = 0;
    for (std::size_t i = 0; i < size; ++i)
        n += bytes[i] < 0x10 ? 2 : 3;
    return n;
}

QString logText(const std::uint8_t *bytes, std::size_t size)
{
    QString s;
    for (std::size_t i = 0; i < size; ++i)
        s += QString::number(bytes[i], 16).toUpper() + u' ';
    return s;
}

// A 10-byte reply from board 1 with its checksum.
std::array<std::uint8_t, 10> reply(std::uint8_t channel, std::uint8_t code,
                                   std::array<std::uint8_t, 4> p)
{
    std::array<std::uint8_t, 10> r{0xFF, 0xEF, 0x01, channel, code, p[0], p[1], p[2], p[3], 0};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += r[static_cast<std::size_t>(i)];
    r[9] = static_cast<std::uint8_t>(sum % 256);
    return r;
}

// The parameter block of board 1 with the factory values.
std::array<std::uint8_t, 37> parameterBlock()
{
    std::array<std::uint8_t, 37> b{};
    const auto put = [&b](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t v : bytes)
            b[at++] = v;
    };
    put(0, {0xFF, 0xEF, 0x01, 0x03, 0x0F});
    put(7, {8, 0});              // subdivision
    put(9, {180});               // step angle 1.8
    put(14, {0x40, 0x06, 0});    // distance 1600
    put(18, {1});                // forward
    put(19, {50, 0});            // start frequency
    put(21, {20, 0});            // ramp
    put(23, {200, 0});           // speed
    put(27, {0, 1, 0, 0, 0x01}); // run mode, stop mode, homing, trigger mode, ID
    int sum = 0;
    for (std::size_t i = 0; i < 36; ++i)
        sum += b[i];
    b[36] = static_cast<std::uint8_t>(sum % 256);
    return b;
}

// The receive stream: what a busy board and a noisy line send, replies of every kind the
// console decodes (acknowledgements, input and run status, parameter blocks) mixed with runs of
// random bytes. Deterministic for a seed.
class StreamSource
{
public:
    explicit StreamSource(unsigned seed) : m_rng(seed) {}

    // Appends the next reply or run of noise to `out`.
    void next(std::vector<std::uint8_t> &out)
    {
        const auto append = [&out](const auto &bytes) {
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        const auto byte = [this] { return static_cast<std::uint8_t>(m_rng() & 0xFF); };
        static constexpr std::uint8_t kStatus[] = {0x00, 0x0F, 0xF0, 0xFF};
        static constexpr std::uint8_t kSettingAcks[] = {0x01, 0x04, 0x05, 0x06, 0x07,
                                                        0x08, 0x09, 0x0A, 0x0B, 0x0D};
        switch (m_rng() % 10) {
        case 0:
        case 1: // acknowledgement of a setting or a motion command: only logged
            append(reply(3, kSettingAcks[m_rng() % 10], {byte(), byte(), 0, 0}));
            break;
        case 2: // distance or save acknowledged: a button turns green
            append(reply(3, m_rng() % 2 ? 0x03 : 0x0E, {0, 0, 0x06, 0x40}));
            break;
        case 3: // input status: two indicators repainted
            append(reply(0, 0x0C,
                         {static_cast<std::uint8_t>(8 + m_rng() % 2), kStatus[m_rng() % 4], 0, 0}));
            break;
        case 4: // output switched
            append(reply(0, 0x0C, {static_cast<std::uint8_t>(m_rng() % 8), 1, 0, 0}));
            break;
        case 5: // run status
            append(reply(3, 0x02, {static_cast<std::uint8_t>(m_rng() % 2), 0, 0, 0}));
            break;
        case 6:
        case 7: // parameter block: every field refilled
            append(parameterBlock());
            break;
        default: { // line noise
            const auto n = 1 + m_rng() % 64;
            for (unsigned i = 0; i < n; ++i)
                out.push_back(byte());
            break;
        }
        }
    }

    // A write size from 7 to 256 bytes.
    std::size_t chunkSize() { return 7 + m_rng() % 250; }

private:
    std::mt19937 m_rng;
};

// ---------------------------------------------------------------------------------------------
// The console

// Runs the event loop until `done` holds, sleeping in it between events as the application does
// (no periodic wake-up that would add to the CPU measured); false on timeout.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // So that the wait for more events ends at the deadline. It repeats: a coarse timer may fire
    // a little before the deadline, and a single shot would then leave the loop waiting for ever.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::max(1, timeoutMs / 8));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// CPU time of the calling thread, in microseconds.
double threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void runPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Counts the paint and timer events of the whole application while installed on it.
class EventCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        else if (e->type() == QEvent::Timer)
            ++timers;
        return false;
    }
    std::int64_t paints = 0;
    std::int64_t timers = 0;
};

// Shows the window as the application does (active, focus in the port field) and connects
// port 1, mapped by PELX_COM1 to `device`. False when the window or the port do not come up.
bool showAndConnect(Monitorfrm &w, const QString &device)
{
    const Ui::Monitorfrm ui = BindForm(w);
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    qputenv("PELX_COM1", device.toLocal8Bit());
    ui.Text2->setText(QStringLiteral("1"));
    ui.Command1->click();
    qunsetenv("PELX_COM1");
    ui.Text2->setFocus();
    runPending();
    return w.comm().PortOpen();
}

// Peak and current resident memory of this process, in KiB, from /proc/self/status.
qint64 statusKiB(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stoll(line.substr(n + 1));
    return -1;
}

double cpuMilliseconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

std::string targetText(const char *op, double value, const char *unit)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %.4g %s", op, value, unit);
    return buf;
}

Figure atMost(std::string name, double value, std::string unit, std::int64_t samples, double limit,
              std::string line)
{
    return {std::move(name), value,          unit, samples, targetText("<=", limit, unit.c_str()),
            value <= limit,  std::move(line)};
}

// The pseudo-terminal alone, without the console: ten bytes written on one side until they
// can be read on the other, both ways. What (a) and (d) take beyond this is the console's.
void ptyHandover(const Options &o, Report &report)
{
    Pty pty;
    const int slave = pty.isValid() ? ::open(pty.slavePath().toLocal8Bit().constData(),
                                             O_RDWR | O_NOCTTY | O_NONBLOCK)
                                    : -1;
    if (slave < 0) {
        report.error("Pty", "no pseudo-terminal to measure");
        return;
    }
    const std::uint8_t frame[10] = {0xFF, 0xAA, 1, 3, 9, 0, 0, 0, 0, 0xB6};
    std::uint8_t buf[10];
    std::vector<double> toMaster, toSlave;
    const int n = std::min(o.clicks, 2000);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        Clock::time_point t0 = Clock::now();
        ok = ::write(slave, frame, sizeof frame) == sizeof frame &&
             pty.readInto(buf, kWaitMs) == sizeof buf;
        toMaster.push_back(microsecondsSince(t0));
        t0 = Clock::now();
        ok = ok && pty.write(std::span<const std::uint8_t>(frame));
        std::size_t got = 0;
        while (ok && got < sizeof buf) {
            const ssize_t r = ::read(slave, buf + got, sizeof buf - got);
            if (r > 0) {
                got += static_cast<std::size_t>(r);
                continue;
            }
            pollfd pfd{slave, POLLIN, 0};
            ok = ::poll(&pfd, 1, kWaitMs) > 0;
        }
        toSlave.push_back(microsecondsSince(t0));
    }
    ::close(slave);
    if (!ok) {
        report.error("Pty", "ten bytes did not cross the pseudo-terminal");
        return;
    }
    report.add({"Pty/to-master-p50", quantile(toMaster, 0.5), "us", n, "", {}, "frame 10.4 ms"});
    report.add({"Pty/to-console-p50", quantile(toSlave, 0.5), "us", n, "", {}, "frame 10.4 ms"});
}

// a. Command6's click until the Run frame's ten bytes can be read at the other end.
void clickToWire(const Options &o, Monitorfrm &w, Pty &pty, Report &report)
{
    const Ui::Monitorfrm ui = BindForm(w);
    pty.readNow(); // whatever is left on the line
    std::vector<double> us, inClick;
    us.reserve(static_cast<std::size_t>(o.clicks));
    inClick.reserve(static_cast<std::size_t>(o.clicks));
    std::array<std::uint8_t, 10> frame{};
    for (int i = 0; i < o.clicks; ++i) {
        const Clock::time_point t0 = Clock::now();
        ui.Command6->click();
        inClick.push_back(microsecondsSince(t0));
        const std::size_t got = pty.readInto(frame, kWaitMs);
        us.push_back(microsecondsSince(t0));
        if (got != frame.size() || frame[0] != 0xFF || frame[1] != 0xAA || frame[4] != 0x09) {
            report.error("ClickToWire", "the Run frame did not come whole off the line");
            return;
        }
        runPending(); // the button's repaint and the port's bookkeeping, untimed
    }
    const auto n = static_cast<std::int64_t>(us.size());
    report.add(atMost("ClickToWire/p50", quantile(us, 0.5), "us", n, 100, "frame 10.4 ms"));
    report.add(atMost("ClickToWire/p99", quantile(us, 0.99), "us", n, 1000, "frame 10.4 ms"));
    report.add({"ClickToWire/max", quantile(us, 1.0), "us", n, "", {}, "frame 10.4 ms"});
    // Of which the click itself: the time the window's thread is busy before it returns.
    report.add(
        {"ClickToWire/in-click-p50", quantile(inClick, 0.5), "us", n, "", {}, "frame 10.4 ms"});
}

// b. Command35's click until the board's parameter block has refilled every field: Text3 shows
// the board's subdivision again instead of a sentinel, and RThreshold is back to 7. `name`
// heads the figures; `boardArgs` go to the virtual board; `count` round trips are timed, each
// after an untimed pause of 0 to `phaseMs` milliseconds, so that clicks fall anywhere on a
// bridge's clock as a person's do.
void roundTrip(const Options &o, Report &report, const std::string &name = "RoundTrip",
               const QStringList &boardArgs = {}, int count = 0, int phaseMs = 0)
{
    if (count <= 0)
        count = o.roundtrips;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    BoardProcess board;
    board.setProgram(o.board);
    const auto stopBoard = [&] { board.stop(); };
    if (!board.start(link, boardArgs)) {
        report.error(name, "the virtual board did not start: " + o.board.toStdString());
        stopBoard();
        return;
    }

    std::vector<double> us;
    {
        Console root;
        Monitorfrm &w = root.window();
        const Ui::Monitorfrm ui = BindForm(w);
        if (!showAndConnect(w, link)) {
            report.error(name, "the console could not connect to the virtual board");
            stopBoard();
            return;
        }
        const QString sentinel = QStringLiteral("-");
        const auto refilled = [&](const QString &expected) {
            return ui.Text3->text() == expected && w.comm().RThreshold() == 7;
        };
        // One untimed round trip learns the board's value.
        ui.Text3->setText(sentinel);
        ui.Command35->click();
        if (!waitUntil(
                [&] { return ui.Text3->text() != sentinel && w.comm().RThreshold() == 7; })) {
            report.error(name, "the board's parameter block never refilled the fields");
            stopBoard();
            return;
        }
        const QString expected = ui.Text3->text();
        us.reserve(static_cast<std::size_t>(count));
        std::mt19937 phase(o.seed);
        for (int i = 0; i < count; ++i) {
            if (phaseMs > 0) {
                const QDeadlineTimer pause(static_cast<qint64>(phase() % static_cast<unsigned>(phaseMs)),
                                           Qt::PreciseTimer);
                waitUntil([&] { return pause.hasExpired(); });
            }
            ui.Text3->setText(sentinel);
            runPending();
            const Clock::time_point t0 = Clock::now();
            ui.Command35->click();
            const bool ok = waitUntil([&] { return refilled(expected); });
            us.push_back(microsecondsSince(t0));
            if (!ok) {
                report.error(name, "round trip " + std::to_string(i) + " timed out");
                stopBoard();
                return;
            }
        }
    }
    stopBoard();
    const auto n = static_cast<std::int64_t>(us.size());
    const std::string line = "frame+block 48.9 ms";
    // Through a bridge the line's own time and the bridge's clock come first; no target there.
    if (boardArgs.isEmpty())
        report.add(atMost(name + "/p50", quantile(us, 0.5) / 1e3, "ms", n, 1, line));
    else
        report.add({name + "/p50", quantile(us, 0.5) / 1e3, "ms", n, "", {}, line});
    report.add({name + "/p99", quantile(us, 0.99) / 1e3, "ms", n, "", {}, line});
}

// b'. The same round trip through a board that delivers like a USB bridge (--latency), with the
// quiet time MSComm takes for such a bridge when it can read its latency timer, and with the one
// it takes when it cannot (a pseudo-terminal, as here, or a bridge that does not tell). At most
// 200 round trips each: every one takes the line's 48.9 ms and more.
void bridgedRoundTrips(const Options &o, Report &report)
{
    struct Case
    {
        int latencyMs;
        bool latencyRead;
    };
    const int count = std::min(o.roundtrips, 200);
    const QByteArray ownQuiet = qgetenv("PELX_QUIET_MS"); // given back for the later sections
    const auto restore = qScopeGuard([&] {
        if (ownQuiet.isEmpty())
            qunsetenv("PELX_QUIET_MS");
        else
            qputenv("PELX_QUIET_MS", ownQuiet);
    });
    for (const Case c : {Case{0, false}, Case{1, true}, Case{16, true}, Case{16, false}}) {
        DeviceFacts facts;
        facts.kind = c.latencyRead ? DeviceKind::UsbBridge : DeviceKind::PseudoTerminal;
        if (c.latencyRead)
            facts.latencyTimerMs = c.latencyMs;
        const int quietMs = ChooseQuietTime(facts, CharacterTime(9600, 10)).ms;
        qputenv("PELX_QUIET_MS", QByteArray::number(quietMs));
        const std::string name = "RoundTrip/latency-" + std::to_string(c.latencyMs) + "-quiet-" +
                                 std::to_string(quietMs);
        roundTrip(o, report, name, {QStringLiteral("--latency"), QString::number(c.latencyMs)},
                  count, std::max(c.latencyMs, 1));
    }
}

// d. One 10-byte reply (the acknowledgement of Stop: logged, no rule acts on it) written at the
// far end, timed until the receive handler has returned (a slot on OnComm connected after the
// window's own) and until Text16 has repainted, while the event loop waits for events as in the
// application. The wall-clock figures include the pseudo-terminal's hand-over and the loop's
// wake-up, which the kernel's scheduling makes vary from run to run; the CPU time the window's
// thread spends on the reply does not, and is the figure to compare across log lengths.
struct ChunkCost
{
    double handlerUs = 0; // median, write to handler return
    double paintedUs = 0; // median, write to the log repainted
    double cpuUs = 0;     // median, the thread's CPU time over the same span
};

std::optional<ChunkCost> chunkCost(const Options &o, Monitorfrm &w, Pty &pty, Report &report,
                                   const char *name)
{
    const Ui::Monitorfrm ui = BindForm(w);
    const auto ack = reply(3, 0x06, {0, 0, 0, 0});
    const QString ackText = logText(ack.data(), ack.size());
    Clock::time_point handled;
    bool gotEvent = false;
    const QMetaObject::Connection c = QObject::connect(&w.comm(), &MSComm::OnComm, &w.comm(), [&] {
        handled = Clock::now();
        gotEvent = true;
    });
    PaintCounter paints;
    ui.Text16->installEventFilter(&paints);
    std::vector<double> handler, painted, cpu;
    bool ok = true;
    runPending();
    for (int i = 0; i < o.samples && ok; ++i) {
        const qsizetype before = ui.Text16->length();
        gotEvent = false;
        const std::int64_t paintsBefore = paints.paints;
        const double cpu0 = threadCpuMicroseconds();
        const Clock::time_point t0 = Clock::now();
        pty.write(std::span<const std::uint8_t>(ack.data(), ack.size()));
        if (!waitUntil([&] { return gotEvent && paints.paints > paintsBefore; })) {
            report.error(name, "a reply was not handled and repainted in time");
            ok = false;
            break;
        }
        painted.push_back(microsecondsSince(t0));
        cpu.push_back(threadCpuMicroseconds() - cpu0);
        handler.push_back(std::chrono::duration<double, std::micro>(handled - t0).count());
        // Below the cap the log grows by the reply's text; at the cap older entries leave it.
        if (before + ackText.size() <= ui.Text16->displayCap() &&
            ui.Text16->length() != before + ackText.size()) {
            report.error(name, "the log did not grow by the reply's text");
            ok = false;
        }
        runPending();
    }
    QObject::disconnect(c);
    ui.Text16->removeEventFilter(&paints);
    if (ok && !ui.Text16->text().endsWith(ackText.repeated(std::min(o.samples, 8)))) {
        report.error(name, "the log does not end with the replies written");
        ok = false;
    }
    if (!ok)
        return std::nullopt;
    return ChunkCost{quantile(handler, 0.5), quantile(painted, 0.5), quantile(cpu, 0.5)};
}

// c. The receive stream written by a thread at full pseudo-terminal speed, in writes of 7 to
// 256 bytes, while the console's event loop runs; a 10 ms timer on that loop records how late
// it fires. Done when the log ends with the stream's last bytes after the writer finished; then
// the whole history (display and spool) must hold exactly the stream's text.
struct IngestResult
{
    qint64 peakKiB = 0;
    qint64 peakBeforeKiB = 0;
    qint64 rssKiB = 0; // resident once the stream is in
};

std::optional<IngestResult> ingest(const Options &o, Monitorfrm &w, Pty &pty, Report &report)
{
    const Ui::Monitorfrm ui = BindForm(w);
    IngestResult result;
    result.peakBeforeKiB = statusKiB("VmHWM");
    const qsizetype historyBefore = ui.Text16->historyText().toUtf8().size();

    std::atomic<bool> writerDone{false};
    std::atomic<bool> writerFailed{false};
    qsizetype expectedChars = 0;    // set by the writer before writerDone
    std::vector<std::uint8_t> tail; // the stream's last bytes, set by the writer
    const Clock::time_point start = Clock::now();
    std::thread writer([&] {
        StreamSource source(o.seed);
        std::vector<std::uint8_t> pending;
        std::vector<std::uint8_t> last;
        qint64 left = o.ingestBytes;
        qsizetype chars = 0;
        while (left > 0) {
            auto size = static_cast<qint64>(source.chunkSize());
            // The last write is never shorter than the console's receive threshold, or its bytes
            // would wait for more that never come.
            if (left - size < 7)
                size = left;
            while (static_cast<qint64>(pending.size()) < size)
                source.next(pending);
            const auto n = static_cast<std::size_t>(size);
            if (!pty.write(std::span<const std::uint8_t>(pending.data(), n))) {
                writerFailed = true;
                break;
            }
            chars += logLength(pending.data(), n);
            last.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
            left -= size;
        }
        expectedChars = chars;
        tail = std::move(last);
        writerDone = true;
    });

    // Lateness of a 10 ms single-shot timer, armed again at each timeout.
    std::vector<double> lateMs;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    Clock::time_point armed = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        lateMs.push_back(std::chrono::duration<double, std::milli>(now - armed).count() - 10.0);
        armed = now;
        tick.start(10);
    });
    tick.start(10);

    std::int64_t chunks = 0;
    QString tailText;
    Clock::time_point done{};
    bool finished = false;
    QEventLoop loop;
    // After the handler: the end is the chunk after which the log ends with the stream's tail.
    const QMetaObject::Connection c = QObject::connect(&w.comm(), &MSComm::OnComm, &loop, [&] {
        ++chunks;
        if (!writerDone || finished)
            return;
        if (tailText.isEmpty())
            tailText = logText(tail.data(), tail.size());
        if (ui.Text16->text().endsWith(tailText)) {
            done = Clock::now();
            finished = true;
            loop.quit();
        }
    });
    // Stops the run when the stream stalls: nothing new in the log for a while after the writer.
    qsizetype lastLength = -1;
    int quietChecks = 0;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (!writerDone)
            return;
        const qsizetype len = ui.Text16->length();
        quietChecks = len == lastLength ? quietChecks + 1 : 0;
        lastLength = len;
        if (quietChecks >= 20 || writerFailed)
            loop.quit();
    });
    watchdog.start(100);
    loop.exec();
    watchdog.stop();
    tick.stop();
    QObject::disconnect(c);
    writer.join();
    result.peakKiB = statusKiB("VmHWM"); // before the history check
    result.rssKiB = statusKiB("VmRSS");

    if (writerFailed) {
        report.error("Ingest", "the line refused the stream");
        return std::nullopt;
    }
    if (!finished) {
        report.error("Ingest", "the log stopped short of the stream's end");
        return std::nullopt;
    }
    // Written out in blocks rather than read back whole, so that a long stream's history does not
    // need its size in memory twice over. The log text is ASCII: one byte a character.
    QTemporaryDir saveDir;
    const QString saved = saveDir.filePath(QStringLiteral("history.txt"));
    QString saveError;
    if (!ui.Text16->saveHistory(saved, &saveError)) {
        report.error("Ingest", "the history could not be saved: " + saveError.toStdString());
        return std::nullopt;
    }
    const qint64 history = QFileInfo(saved).size() - historyBefore;
    if (history != expectedChars || ui.Text16->lostLength() != 0) {
        report.error("Ingest", "the log holds " + std::to_string(history) + " characters of " +
                                   std::to_string(expectedChars) + " expected");
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(done - start).count();
    const auto bytes = static_cast<std::int64_t>(o.ingestBytes);
    const double rate = static_cast<double>(o.ingestBytes) / seconds / 1e6; // MB/s
    report.add({"Ingest/rate", rate, "MB/s", bytes, targetText(">=", 1, "MB/s"), rate >= 1,
                "line rate 960 B/s"});
    report.add({"Ingest/line-multiple",
                static_cast<double>(o.ingestBytes) / seconds / kLineBytesPerSecond,
                "x",
                bytes,
                "",
                {},
                "line rate 960 B/s"});
    report.add({"Ingest/chunk-mean",
                static_cast<double>(o.ingestBytes) /
                    static_cast<double>(std::max<std::int64_t>(1, chunks)),
                "B",
                chunks,
                "",
                {},
                "block 37 B"});
    const auto nt = static_cast<std::int64_t>(lateMs.size());
    report.add(
        atMost("Ingest/timer-late-p99", quantile(lateMs, 0.99), "ms", nt, 16, "frame 10.4 ms"));
    report.add({"Ingest/timer-late-max", quantile(lateMs, 1.0), "ms", nt, "", {}, "frame 10.4 ms"});
    return result;
}


// f. The whole process's CPU time per receive event at the line's own pace: one chunk written
// every eventPeriodMs, each its own receive event, and the CPU time of every thread (the window's,
// the X connection's) from just before the write until just before the next one, so that the
// event's handling, its repaints and their flushing to the display are all in it; meanwhile an
// event loop runs as the application's does. The log is
// put back to its length (untimed) when it has grown by a fifth; at 1 M characters it stays at
// the display cap and every event moves the oldest entries to the spool file.
struct EventCase
{
    const char *name;
    std::vector<std::uint8_t> bytes;
    double targetMs; // 0 for none
};

double processCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// How many times a thread of this process has gone to sleep so far. Each sleep ends in a wakeup,
// which a virtual machine may charge tens of microseconds of CPU time for, whatever the program
// does once awake; the per-event figures are read against this count.
double processSleeps()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_nvcsw);
}

// Runs an event loop for `ms` milliseconds as the application's own loop runs: sleeping until
// the next event, with one timer to end it (a loop that wakes to check a condition would add
// its own cost to every figure measured across it).
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time and sleeps of the whole process across one event period.
struct PeriodCost
{
    std::vector<double> cpuMs;
    std::vector<double> sleeps;
};

// Times one period that `send` starts (a write to the line, or nothing): the event loop runs for
// the period and on, while `handled` is false, so that on a loaded machine an event or repaint
// that comes late is still counted. False when `send` fails.
bool timePeriod(const Options &o, PeriodCost &cost, const std::function<bool()> &send,
                const std::function<bool()> &handled)
{
    const double cpu0 = processCpuMilliseconds();
    const double sleeps0 = processSleeps();
    if (!send())
        return false;
    spin(o.eventPeriodMs);
    waitUntil(handled);
    cost.cpuMs.push_back(processCpuMilliseconds() - cpu0);
    cost.sleeps.push_back(processSleeps() - sleeps0);
    return true;
}

// Starts a child process that writes `replies` copies of `reply` to `fd`, one every
// 10.42 ms (10 bytes of 8N1 at 9600 baud: 960 bytes a second), so that the writer's own wakeups
// are not counted in this process's CPU time. The child calls only write and clock_nanosleep,
// which are safe after fork in a threaded program. -1 when fork fails.
pid_t startPacedWriter(int fd, std::span<const std::uint8_t> reply, std::int64_t replies)
{
    constexpr std::int64_t kReplyNs = 10'416'667;
    const pid_t child = fork();
    if (child != 0)
        return child;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::int64_t i = 0; i < replies; ++i) {
        if (write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
            _exit(1);
        next.tv_nsec += kReplyNs;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    _exit(0);
}

struct PacedStream
{
    bool started = false; // the writer's process could be made
    bool written = false; // and it wrote every reply
    double cpuMs = 0;
};

// The whole process's CPU time while a paced writer sends `replies` copies of `reply` to `fd`,
// the event loop running, and on until `arrived` holds (the last replies wait out the quiet
// time and the repaint) and for one more event period.
PacedStream timePacedStream(const Options &o, int fd, std::span<const std::uint8_t> reply,
                            std::int64_t replies, const std::function<bool()> &arrived)
{
    PacedStream result;
    const double cpu0 = processCpuMilliseconds();
    const pid_t child = startPacedWriter(fd, reply, replies);
    if (child < 0)
        return result;
    result.started = true;
    int status = 0;
    spin(static_cast<int>(o.streamSeconds * 1000));
    while (waitpid(child, &status, WNOHANG) == 0)
        spin(20);
    result.written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    waitUntil(arrived);
    spin(o.eventPeriodMs);
    result.cpuMs = processCpuMilliseconds() - cpu0;
    return result;
}

// The median CPU time of the periods (against `targetMs` when above 0), with the mean when asked
// (it counts the work that only some events bring, such as the trace's update a few times a
// second, which the median leaves out), and the median count of sleeps.
void addPeriodFigures(Report &report, const std::string &name, const PeriodCost &cost,
                      double targetMs, const std::string &line, bool withMean = false)
{
    const auto n = static_cast<std::int64_t>(cost.cpuMs.size());
    const double p50 = quantile(cost.cpuMs, 0.5);
    if (targetMs > 0)
        report.add(atMost(name + "/cpu-p50", p50, "ms", n, targetMs, line));
    else
        report.add({name + "/cpu-p50", p50, "ms", n, "", {}, line});
    if (withMean) {
        const double mean =
            std::accumulate(cost.cpuMs.begin(), cost.cpuMs.end(), 0.0) / double(n);
        report.add({name + "/cpu-mean", mean, "ms", n, "", {}, line});
    }
    report.add({name + "/sleeps-p50", quantile(cost.sleeps, 0.5), "", n, "", {}, "-"});
}

// The number of replies that `streamSeconds` at the line's pace carries.
std::int64_t streamReplies(const Options &o)
{
    return static_cast<std::int64_t>(o.streamSeconds * kLineBytesPerSecond / 10.0);
}

// `length` characters of log made of whole 10-byte replies (the last one cut short when needed).
QString logOfLength(qsizetype length)
{
    const auto r = reply(3, 0x06, {0, 0, 0, 0});
    const QString one = logText(r.data(), r.size());
    QString text = one.repeated(length / one.size() + 1);
    text.truncate(length);
    return text;
}

// g. 10-byte acknowledgements back to back at the line's own pace (one every 10.42 ms, 960 bytes
// a second), as from a board that answers a stream of commands, for `streamSeconds`.
void streamCost(const Options &o, Monitorfrm &w, Pty &pty, Report &report)
{
    const Ui::Monitorfrm ui = BindForm(w);
    const auto ack = reply(3, 0x03, {0, 0, 0x06, 0x40});
    const QString ackText = logText(ack.data(), ack.size());
    const std::int64_t replies = streamReplies(o);
    ui.Text16->setText(logOfLength(10'000));
    spin(o.eventPeriodMs);

    std::int64_t events = 0;
    const QMetaObject::Connection c =
        QObject::connect(&w.comm(), &MSComm::OnComm, &w.comm(), [&] { ++events; });
    PaintCounter paints;
    ui.Text16->installEventFilter(&paints);
    const auto cleanup = qScopeGuard([&] {
        QObject::disconnect(c);
        ui.Text16->removeEventFilter(&paints);
    });
    const auto expected = ui.Text16->length() + static_cast<qsizetype>(replies) * ackText.size();
    const PacedStream stream = timePacedStream(o, pty.masterFd(), ack, replies,
                                               [&] { return ui.Text16->length() >= expected; });
    if (!stream.started)
        return report.error("Stream", "fork failed");
    if (!stream.written)
        return report.error("Stream", "the writer could not write every reply to the line");
    const double cpuMs = stream.cpuMs;
    if (ui.Text16->length() != expected || !ui.Text16->text().endsWith(ackText))
        return report.error("Stream", "the log does not hold every reply of the stream");

    const double megabytes = double(replies) * double(ack.size()) / 1e6;
    const double seconds = o.streamSeconds;
    // Its goal is a ratio to the floor's, measured with each in a process of its own (Ratio/*).
    report.add({"Stream/cpu-per-MB", cpuMs / 1000.0 / megabytes, "s", replies, "", {},
                "1 MB in 17.4 min"});
    report.add({"Stream/cpu-per-reply", cpuMs / double(replies), "ms", replies, "", {},
                "frame 10.4 ms"});
    report.add({"Stream/events-per-s", double(events) / seconds, "", replies, "", {}, "-"});
    report.add({"Stream/paints-per-s", double(paints.paints) / seconds, "", replies, "", {}, "-"});
}

// What this machine charges a thread for sleeping one event period and waking up, with nothing
// else done: a floor under every per-event figure, times the sleeps that figure reports.
void wakeCost(const Options &o, Report &report)
{
    std::vector<double> us;
    for (int i = 0; i < 20; ++i) {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(o.eventPeriodMs));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        us.push_back(static_cast<double>(t1.tv_sec - t0.tv_sec) * 1e6 +
                     static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e3);
    }
    report.add({"Machine/sleep-and-wake-cpu-p50", quantile(us, 0.5), "us", 20, "", {}, "-"});
}

// `suffix` names the circumstance in the figures' names ("" or "+trace").
void eventCost(const Options &o, Monitorfrm &w, Pty &pty, Report &report,
               const std::string &suffix = {})
{
    const Ui::Monitorfrm ui = BindForm(w);
    std::vector<std::uint8_t> noise(256);
    std::mt19937 rng(o.seed);
    for (std::uint8_t &b : noise)
        b = static_cast<std::uint8_t>(rng() & 0xFF);
    noise[0] = 0x00; // no reply header: the decoder recognises nothing
    const auto distanceAck = reply(3, 0x03, {0, 0, 0x06, 0x40});
    const auto stopAck = reply(3, 0x06, {0, 0, 0, 0});
    const EventCase cases[] = {
        // Command8 is green already, as while a board keeps acknowledging the distance. The goals
        // per event are ratios to the floor's, measured with each in a process of its own.
        {"ack-10B", {distanceAck.begin(), distanceAck.end()}, 0},
        // The Stop acknowledgement: logged, no rule acts on it.
        {"unrecognised-10B", {stopAck.begin(), stopAck.end()}, 0},
        {"chunk-256B", noise, 0},
    };
    const struct
    {
        const char *name;
        qsizetype chars;
    } lengths[] = {{"10k", 10'000}, {"1M", ReceiveLog::kDisplayCap}};

    std::int64_t events = 0;
    const QMetaObject::Connection c =
        QObject::connect(&w.comm(), &MSComm::OnComm, &w.comm(), [&] { ++events; });
    PaintCounter paints;
    ui.Text16->installEventFilter(&paints);
    const auto fail = [&](const std::string &name, const std::string &what) {
        report.error(name, what);
        QObject::disconnect(c);
        ui.Text16->removeEventFilter(&paints);
    };
    // The same period with nothing on the line: what waking up once a period costs (this
    // program's own timer, the console's cursor), which every event's figure below includes.
    {
        PeriodCost cost;
        for (int i = 0; i < o.eventSamples; ++i)
            timePeriod(o, cost, [] { return true; }, [] { return true; });
        addPeriodFigures(report, "Event/nothing" + suffix, cost, 0, "-");
    }
    for (const auto &len : lengths) {
        for (const EventCase &ec : cases) {
            const std::string name = std::string("Event/") + ec.name + "@" + len.name + suffix;
            const QString prefill = logOfLength(len.chars);
            const QString text = logText(ec.bytes.data(), ec.bytes.size());
            PeriodCost cost;
            for (int i = 0; i < o.eventSamples; ++i) {
                if (i == 0 || ui.Text16->length() > len.chars + len.chars / 5) {
                    ui.Text16->setText(prefill);
                    spin(o.eventPeriodMs);
                }
                const std::int64_t events0 = events;
                const std::int64_t paints0 = paints.paints;
                if (!timePeriod(
                        o, cost, [&] { return pty.write(ec.bytes); },
                        [&] { return events > events0 && paints.paints > paints0; }))
                    return fail(name, "the line refused the chunk");
                if (events != events0 + 1 || paints.paints == paints0)
                    return fail(name, "a chunk was not handled as one receive event and "
                                      "repainted within the period");
                if (!ui.Text16->text().endsWith(text))
                    return fail(name, "the log does not end with the chunk");
            }
            if (look::FaceColour(ui.Command8) != look::kGreen)
                return fail(name, "Command8 is not green");
            const std::string line = ec.bytes.size() == 10 ? "frame 10.4 ms" : "256 B 267 ms";
            addPeriodFigures(report, name, cost, ec.targetMs, line, true);
        }
    }
    QObject::disconnect(c);
    ui.Text16->removeEventFilter(&paints);
}


// ---------------------------------------------------------------------------------------------
// h. The floor: the least Qt Widgets program that does what the console must do for a receive
// event, run by (i) in a process of its own. A bare window of the log's size holds the line; it
// wakes when bytes arrive, reads them, waits out the console's quiet time (restarted by every
// arrival, at most MSComm::kMaxWaitMs in all, as MSComm waits) and then repaints its box blank:
// no text, no decoding, no log. What the console's figures have above these is the console's
// own work.

class BareReceiver : public QWidget
{
public:
    BareReceiver(int fd, int quietMs) : m_fd(fd), m_quietMs(quietMs)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_quiet.setSingleShot(true);
        m_quiet.setTimerType(Qt::PreciseTimer);
        connect(&m_notifier, &QSocketNotifier::activated, this, &BareReceiver::arrived);
        connect(&m_quiet, &QTimer::timeout, this, &BareReceiver::raise);
    }

    std::int64_t events = 0;
    std::int64_t paints = 0;
    std::int64_t bytes = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), palette().base());
    }

private:
    void arrived()
    {
        std::array<char, 4096> buf{};
        ssize_t n = 0;
        while ((n = ::read(m_fd, buf.data(), buf.size())) > 0)
            bytes += n;
        if (!m_quiet.isActive())
            m_limit.setRemainingTime(MSComm::kMaxWaitMs);
        if (m_limit.hasExpired())
            return raise();
        m_quiet.start(m_quietMs);
    }
    void raise()
    {
        m_quiet.stop();
        ++events;
        update();
    }

    int m_fd;
    int m_quietMs;
    QSocketNotifier m_notifier{m_fd, QSocketNotifier::Read};
    QTimer m_quiet;
    QDeadlineTimer m_limit;
};

// ---------------------------------------------------------------------------------------------
// i. Each in a process of its own: the console's window and the floor's bare window each run as
// the only thing their process does, a child of this program that is the same program started
// with --serve. Nothing of this program runs in them while they are timed (no period timer, no
// window beside theirs): this program writes to their line and reads their CPU time, sleeps and
// memory from outside, the same way for both, and prints the console's figures over the floor's.
//
// A served process reads one command a line on its standard input and answers on its standard
// output:
//   "state"   -> "state <log length> <receive events> <bytes read> <rss KiB> <peak KiB>"
//   "text N"  -> the log set to N characters of replies (the floor ignores it); "ok"
//   "ends N"  -> "ends <the log's last N characters>"
// and says unasked "exposed <ms>" once its window is first on the screen (counted from just
// before this program started it) and "paint" each time its box is painted. It ends at the end
// of its input.

// The receive-log box's size in the window; the floor's box has the same.
constexpr QSize kLogBoxSize(665, 49);

// Writes all of `text` to `fd`, as one write where it fits the pipe.
void writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

// Tells the parent about each paint of the box it watches.
class PaintReporter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            writeAll(STDOUT_FILENO, "paint\n");
        return false;
    }
};

// Says "exposed <ms>" once, after the first expose of `window` has been painted and flushed.
class ExposeReporter : public QObject
{
public:
    explicit ExposeReporter(qint64 startedNs) : m_startedNs(startedNs) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Expose && !m_said) {
            m_said = true;
            // Queued: the expose paints and flushes the window before this runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    timespec t{};
                    clock_gettime(CLOCK_MONOTONIC, &t);
                    const qint64 now = qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
                    writeAll(STDOUT_FILENO, "exposed " +
                                                std::to_string(double(now - m_startedNs) / 1e6) +
                                                "\n");
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    qint64 m_startedNs;
    bool m_said = false;
};

// The served side: runs the console's window connected to `line`, or the floor's bare window
// reading it, until its input ends.
int serve(const QString &kind, const QString &line, int quietMs, qint64 startedNs)
{
    ExposeReporter exposed(startedNs);
    PaintReporter painted;
    std::unique_ptr<Console> root;
    Monitorfrm *console = nullptr;
    Ui::Monitorfrm consoleUi{};
    std::unique_ptr<BareReceiver> box;
    int fd = -1;
    std::int64_t events = 0;
    if (kind == u"console") {
        // As the application starts: its faces, then the window, shown and connected.
        look::InstallChineseFonts();
        root = std::make_unique<Console>();
        console = &root->window();
        consoleUi = BindForm(*console);
        console->show();
        console->windowHandle()->installEventFilter(&exposed);
        consoleUi.Text16->installEventFilter(&painted);
        QObject::connect(&console->comm(), &MSComm::OnComm, &console->comm(), [&] { ++events; });
        if (!showAndConnect(*console, line))
            return 1;
    } else {
        fd = ::open(line.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return 1;
        box = std::make_unique<BareReceiver>(fd, quietMs);
        box->resize(kLogBoxSize);
        box->show();
        box->windowHandle()->installEventFilter(&exposed);
        box->installEventFilter(&painted);
    }

    std::string input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            return QCoreApplication::quit();
        input.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = input.find('\n')) != std::string::npos;) {
            const std::string command = input.substr(0, eol);
            input.erase(0, eol + 1);
            if (command == "state") {
                const qint64 length = console ? consoleUi.Text16->length() : 0;
                const std::int64_t received = box ? box->bytes : 0;
                const std::int64_t raised = box ? box->events : events;
                writeAll(STDOUT_FILENO, "state " + std::to_string(length) + " " +
                                            std::to_string(raised) + " " +
                                            std::to_string(received) + " " +
                                            std::to_string(statusKiB("VmRSS")) + " " +
                                            std::to_string(statusKiB("VmHWM")) + "\n");
            } else if (command.rfind("text ", 0) == 0) {
                if (console)
                    consoleUi.Text16->setText(logOfLength(std::stoll(command.substr(5))));
                writeAll(STDOUT_FILENO, "ok\n");
            } else if (command.rfind("ends ", 0) == 0) {
                const QString text = console ? consoleUi.Text16->text() : QString();
                const auto count = static_cast<qsizetype>(std::stoll(command.substr(5)));
                writeAll(STDOUT_FILENO, "ends " + text.right(count).toStdString() + "\n");
            }
        }
    });
    const int status = QApplication::exec();
    if (fd >= 0)
        ::close(fd);
    return status;
}

// The parent's side of one served process.
class Served
{
public:
    struct State
    {
        qint64 length = 0;
        std::int64_t events = 0;
        std::int64_t bytes = 0;
        qint64 rssKiB = 0;
        qint64 peakKiB = 0;
    };

    // Starts this program with --serve `kind` on the slave side `line`; false when it cannot.
    bool start(const QString &kind, const QString &line, int quietMs)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const std::string args[] = {self,
                                    "--serve",
                                    kind.toStdString(),
                                    line.toStdString(),
                                    std::to_string(quietMs),
                                    std::to_string(qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec)};
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_to = in[1];
        m_from = out[0];
        return m_pid > 0 && clock_getcpuclockid(m_pid, &m_clock) == 0;
    }

    ~Served()
    {
        if (m_to >= 0)
            ::close(m_to); // the served process ends at the end of its input
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_from >= 0)
            ::close(m_from);
    }

    // The next line that starts with `word` (paints counted on the way); empty on timeout.
    std::string waitFor(const std::string &word, int timeoutMs = 10'000)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t eol; (eol = m_input.find('\n')) != std::string::npos;) {
                std::string got = m_input.substr(0, eol);
                m_input.erase(0, eol + 1);
                if (got == "paint")
                    ++m_paints;
                if (got.rfind(word, 0) == 0)
                    return got.size() > word.size() ? got.substr(word.size() + 1) : " ";
            }
            if (!readSome(deadline))
                return {};
        }
    }

    // Waits until the box has been painted `paints` times in all; false on timeout.
    bool waitPaints(std::int64_t paints, int timeoutMs = kWaitMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t eol; (eol = m_input.find('\n')) != std::string::npos;) {
                if (m_input.compare(0, eol, "paint") == 0)
                    ++m_paints;
                m_input.erase(0, eol + 1);
            }
            if (m_paints >= paints)
                return true;
            if (!readSome(deadline))
                return false;
        }
    }

    std::optional<State> state()
    {
        writeAll(m_to, "state\n");
        const std::string got = waitFor("state");
        State s;
        if (got.empty() || std::sscanf(got.c_str(), "%lld %ld %ld %lld %lld", &s.length,
                                       &s.events, &s.bytes, &s.rssKiB, &s.peakKiB) != 5)
            return std::nullopt;
        return s;
    }

    bool setLog(qsizetype length)
    {
        writeAll(m_to, "text " + std::to_string(length) + "\n");
        return !waitFor("ok").empty();
    }

    std::string logEnd(qsizetype n)
    {
        writeAll(m_to, "ends " + std::to_string(n) + "\n");
        return waitFor("ends");
    }

    // CPU time of all the served process's threads, in milliseconds.
    double cpuMs() const
    {
        timespec t{};
        clock_gettime(m_clock, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    // How many times its threads have gone to sleep so far.
    double sleeps() const
    {
        double n = 0;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::ifstream in(tasks.filePath(task + QStringLiteral("/status")).toStdString());
            std::string l;
            while (std::getline(in, l))
                if (l.rfind("voluntary_ctxt_switches:", 0) == 0)
                    n += std::stod(l.substr(24));
        }
        return n;
    }

    std::int64_t paints() const { return m_paints; }

private:
    bool readSome(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd{m_from, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(m_from, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_input.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    clockid_t m_clock{};
    int m_to = -1;
    int m_from = -1;
    std::string m_input;
    std::int64_t m_paints = 0;
};

// The figures of one served program, for the ratios.
struct SoloFigures
{
    double startupMs = 0;
    double idleMiB = 0;
    double floodPeakMiB = 0;
    double eventMs = 0;    // ack-10B on a log of 10 k
    double eventMsAt1M = 0; // on a log at the display cap (the floor has no log: the same)
    double streamSPerMB = 0;
};

// One served program of (i): its line, its process and what was measured of it.
struct Solo
{
    std::string prefix; // "Solo/floor", "Solo/console"
    bool isConsole = false;
    Pty pty;
    Served served;
    SoloFigures figures;
    std::optional<Served::State> state;
};

// Runs the floor and the console through the figures side by side: each is started and flooded on
// its own, but their receive events take turns, one event of each per round, and their paced
// streams run at the same time, so that a machine that gets busier or quieter meanwhile moves
// both figures alike and their ratio stays put. False (an error reported) when a figure cannot
// be measured.
bool soloRuns(const Options &o, int quietMs, std::array<Solo, 2> &solos, Report &report)
{
    const auto fail = [&](const Solo &s, const std::string &what) {
        report.error(s.prefix, what);
        return false;
    };
    // The console's goals beside its figures; the floor's have none.
    const auto add = [&](const Solo &s, const std::string &name, double value, const char *unit,
                         double limit) {
        if (s.isConsole && limit > 0)
            report.add(atMost(s.prefix + name, value, unit, 1, limit, "-"));
        else
            report.add({s.prefix + name, value, unit, 1, "", {}, "-"});
    };
    const auto refresh = [](Solo &s) { return bool(s.state = s.served.state()); };

    for (Solo &s : solos) {
        if (!s.pty.isValid())
            return fail(s, "no pseudo-terminal");
        if (!s.served.start(s.isConsole ? QStringLiteral("console") : QStringLiteral("floor"),
                            s.pty.slavePath(), quietMs))
            return fail(s, "could not be started");
        const std::string exposed = s.served.waitFor("exposed");
        if (exposed.empty())
            return fail(s, "its window was not shown");
        s.figures.startupMs = std::stod(exposed);
        add(s, "/startup-exposed", s.figures.startupMs, "ms", 35);
    }

    // Idle, as the benchmark's own process measures it: half a second after the windows are up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (Solo &s : solos) {
        if (!refresh(s))
            return fail(s, "no state");
        s.figures.idleMiB = static_cast<double>(s.state->rssKiB) / 1024.0;
        add(s, "/idle-rss", s.figures.idleMiB, "MiB", 32);
    }

    // A flood of 2 MB of replies and noise at the pseudo-terminal's full speed, then the peak:
    // one program after the other, as each takes the machine's whole speed.
    for (Solo &s : solos) {
        constexpr qint64 kFloodBytes = 2'000'000;
        StreamSource source(o.seed);
        std::vector<std::uint8_t> flood;
        while (static_cast<qint64>(flood.size()) < kFloodBytes)
            source.next(flood);
        const std::int64_t events0 = s.state->events;
        for (std::size_t at = 0; at < flood.size();) {
            const std::size_t n = std::min(source.chunkSize(), flood.size() - at);
            if (!s.pty.write(std::span<const std::uint8_t>(flood.data() + at, n)))
                return fail(s, "the line refused the flood");
            at += n;
        }
        // In once the box has read every byte (the floor) or receive events have stopped coming
        // for longer than a quiet time and a repaint (the console).
        std::int64_t lastEvents = -1;
        for (int i = 0; i < 600; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!refresh(s))
                return fail(s, "no state");
            const bool in = s.isConsole
                                ? s.state->events == lastEvents && s.state->events > events0
                                : s.state->bytes >= static_cast<std::int64_t>(flood.size());
            if (in)
                break;
            lastEvents = s.state->events;
        }
        const std::vector<std::uint8_t> last(flood.end() - 7, flood.end());
        const QString lastText = logText(last.data(), last.size());
        if (s.isConsole ? s.served.logEnd(lastText.size()) != lastText.toStdString()
                        : s.state->bytes != static_cast<std::int64_t>(flood.size()))
            return fail(s, "the flood did not all arrive");
        s.figures.floodPeakMiB = static_cast<double>(s.state->peakKiB) / 1024.0;
        add(s, "/peak-rss-after-2MB", s.figures.floodPeakMiB, "MiB", 40);
        add(s, "/rss-after-2MB", static_cast<double>(s.state->rssKiB) / 1024.0, "MiB", 0);
    }

    // One 10-byte acknowledgement to each program in turn, every event period, each its own
    // receive event and repaint, on a log of 10 k characters and of the display cap.
    const auto ack = reply(3, 0x03, {0, 0, 0x06, 0x40});
    const qsizetype ackChars = logLength(ack.data(), ack.size());
    const struct
    {
        const char *name;
        qsizetype chars;
        double SoloFigures::*into;
    } lengths[] = {{"10k", 10'000, &SoloFigures::eventMs},
                   {"1M", ReceiveLog::kDisplayCap, &SoloFigures::eventMsAt1M}};
    for (const auto &len : lengths) {
        std::array<PeriodCost, 2> cost;
        std::array<qsizetype, 2> logChars{};
        std::array<std::int64_t, 2> events0{};
        for (std::size_t k = 0; k < solos.size(); ++k) {
            if (!refresh(solos[k]))
                return fail(solos[k], "no state");
            events0[k] = solos[k].state->events;
        }
        for (int i = 0; i < o.eventSamples; ++i) {
            for (std::size_t turn = 0; turn < solos.size(); ++turn) {
                const std::size_t k = (turn + std::size_t(i)) % solos.size();
                Solo &s = solos[k];
                if (i == 0 || logChars[k] > len.chars + len.chars / 5) {
                    if (!s.served.setLog(len.chars))
                        return fail(s, "the log could not be set");
                    logChars[k] = len.chars;
                    std::this_thread::sleep_for(std::chrono::milliseconds(o.eventPeriodMs));
                    s.served.waitPaints(s.served.paints()); // reads what is waiting
                }
                const Clock::time_point t0 = Clock::now();
                const double cpu0 = s.served.cpuMs();
                const double sleeps0 = s.served.sleeps();
                const std::int64_t paints0 = s.served.paints();
                if (!s.pty.write(ack))
                    return fail(s, "the line refused the chunk");
                if (!s.served.waitPaints(paints0 + 1))
                    return fail(s, "a chunk was not repainted");
                std::this_thread::sleep_until(t0 + std::chrono::milliseconds(o.eventPeriodMs));
                cost[k].cpuMs.push_back(s.served.cpuMs() - cpu0);
                cost[k].sleeps.push_back(s.served.sleeps() - sleeps0);
                logChars[k] += ackChars;
            }
        }
        for (std::size_t k = 0; k < solos.size(); ++k) {
            Solo &s = solos[k];
            if (!refresh(s) || s.state->events != events0[k] + o.eventSamples)
                return fail(s, "a chunk was not one receive event");
            s.figures.*len.into = quantile(cost[k].cpuMs, 0.5);
            addPeriodFigures(report, s.prefix + "/event-ack-10B@" + len.name, cost[k], 0,
                             "frame 10.4 ms");
        }
    }

    // The streams: acknowledgements back to back at the line's 960 bytes a second, to both
    // programs at the same time (each takes a few milliseconds of CPU a second).
    const std::int64_t replies = streamReplies(o);
    std::array<qint64, 2> length0{};
    std::array<std::int64_t, 2> bytes0{};
    std::array<double, 2> cpu0{};
    std::array<pid_t, 2> writers{};
    for (std::size_t k = 0; k < solos.size(); ++k) {
        if (!solos[k].served.setLog(10'000))
            return fail(solos[k], "the log could not be set");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.eventPeriodMs));
    for (std::size_t k = 0; k < solos.size(); ++k) {
        Solo &s = solos[k];
        if (!refresh(s))
            return fail(s, "no state");
        length0[k] = s.state->length;
        bytes0[k] = s.state->bytes;
        cpu0[k] = s.served.cpuMs();
        writers[k] = startPacedWriter(s.pty.masterFd(), ack, replies);
        if (writers[k] < 0)
            return fail(s, "fork failed");
    }
    for (std::size_t k = 0; k < solos.size(); ++k) {
        int status = 0;
        waitpid(writers[k], &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return fail(solos[k], "the writer could not write every reply to the line");
    }
    for (std::size_t k = 0; k < solos.size(); ++k) {
        Solo &s = solos[k];
        const auto in = [&] {
            return s.isConsole ? s.state->length == length0[k] + replies * ackChars
                               : s.state->bytes == bytes0[k] + replies * std::int64_t(ack.size());
        };
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(o.eventPeriodMs));
            if (!refresh(s))
                return fail(s, "no state");
            if (in())
                break;
        }
        const double cpuMs = s.served.cpuMs() - cpu0[k];
        if (!in())
            return fail(s, "the stream did not all arrive");
        const double megabytes = double(replies) * double(ack.size()) / 1e6;
        s.figures.streamSPerMB = cpuMs / 1000.0 / megabytes;
        report.add({s.prefix + "/stream-cpu-per-MB", s.figures.streamSPerMB, "s", replies, "", {},
                    "1 MB in 17.4 min"});
    }
    return true;
}

// The console's figures over the floor's, each program in a process of its own.
void soloCost(const Options &o, int quietMs, Report &report)
{
    std::array<Solo, 2> solos;
    solos[0].prefix = "Solo/floor";
    solos[1].prefix = "Solo/console";
    solos[1].isConsole = true;
    if (!soloRuns(o, quietMs, solos, report))
        return;
    const SoloFigures &floor = solos[0].figures;
    const SoloFigures &console = solos[1].figures;
    const auto ratio = [&](const std::string &name, double c, double f, double limit) {
        if (limit > 0)
            report.add(atMost("Ratio/" + name, c / f, "x", 1, limit, "console/floor"));
        else
            report.add({"Ratio/" + name, c / f, "x", 1, "", {}, "console/floor"});
    };
    ratio("startup-exposed", console.startupMs, floor.startupMs, 0);
    ratio("idle-rss", console.idleMiB, floor.idleMiB, 0);
    ratio("peak-rss-after-2MB", console.floodPeakMiB, floor.floodPeakMiB, 0);
    ratio("event-ack-10B@10k", console.eventMs, floor.eventMs, 1.1);
    ratio("event-ack-10B@1M", console.eventMsAt1M, floor.eventMsAt1M, 1.1);
    ratio("stream-cpu-per-MB", console.streamSPerMB, floor.streamSPerMB, 1.1);
}

// j. The console's program as an operator starts it against the bare form, launched in turn and
// timed from outside on the X server (startupwatch.h): medians, their quartiles, and the ratios.
// Offscreen there is no server to watch, and nothing is measured.
void startupAgainstForm(const Options &o, Report &report)
{
    if (QGuiApplication::platformName() != u"xcb")
        return;
    bench::StartupWatch watch;
    const auto series =
        watch.isValid()
            ? bench::LaunchInterleaved(watch,
                                       {{"form", {bench::BareFormProgram()}},
                                        {"console", {bench::ConsoleProgram()}}},
                                       o.launches)
            : std::nullopt;
    if (!series)
        return report.error("Startup", watch.error().toStdString());
    const auto n = static_cast<std::int64_t>(o.launches);
    for (const bench::LaunchSeries &s : *series)
        for (const auto &[what, v] : {std::pair{"mapped", &s.mappedMs}, {"drawn", &s.drawnMs}})
            for (const auto &[q, suffix] : {std::pair{0.25, "-p25"}, {0.5, "-p50"}, {0.75, "-p75"}})
                report.add({"Startup/" + s.name + "/" + what + suffix, quantile(*v, q), "ms", n, "",
                            {}, "-"});
    const bench::LaunchSeries &form = series->at(0);
    const bench::LaunchSeries &console = series->at(1);
    report.add(atMost("Ratio/startup-mapped-to-form",
                      quantile(console.mappedMs, 0.5) / quantile(form.mappedMs, 0.5), "x", n, 1.15,
                      "console/form"));
    report.add(atMost("Ratio/startup-drawn-to-form",
                      quantile(console.drawnMs, 0.5) / quantile(form.drawnMs, 0.5), "x", n, 1.15,
                      "console/form"));
}
} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen before the application starts; parseOptions checks the value.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mode") == 0)
            qputenv("QT_QPA_PLATFORM", argv[i + 1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    QApplication app(argc, argv);
    {
        const QStringList args = QCoreApplication::arguments();
        if (args.size() == 6 && args[1] == u"--serve")
            return serve(args[2], args[3], args[4].toInt(), args[5].toLongLong());
    }
    look::InstallChineseFonts(); // as the application does: the window's faces are the same
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const Options &o = *options;
    Report report(o.json);

    Pty pty;
    if (!pty.isValid()) {
        report.error("Setup", "no pseudo-terminal");
        return 1;
    }
    auto root = std::make_unique<Console>();
    Monitorfrm &w = root->window();
    const Ui::Monitorfrm ui = BindForm(w);
    if (!showAndConnect(w, pty.slavePath())) {
        report.error("Setup", "the console could not open the pseudo-terminal");
        return 1;
    }
    std::fprintf(stderr, "pelx-bench-endtoend: platform %s\n",
                 qPrintable(QGuiApplication::platformName()));
    // Resident memory once the window has painted everything and the console is connected.
    spin(500);
    const qint64 idleKiB = statusKiB("VmRSS");
    report.add(atMost("Memory/idle-rss", static_cast<double>(idleKiB) / 1024.0, "MiB", 1, 40, "-"));

    if (o.soloOnly) {
        soloCost(o, w.comm().quietTime().ms, report);
        startupAgainstForm(o, report);
        report.printTable();
        return report.failed() ? 1 : 0;
    }
    ptyHandover(o, report);
    clickToWire(o, w, pty, report);
    roundTrip(o, report);
    bridgedRoundTrips(o, report);

    const std::optional<ChunkCost> empty = chunkCost(o, w, pty, report, "Chunk/empty");
    const std::optional<IngestResult> ingested = ingest(o, w, pty, report);
    const std::optional<ChunkCost> full =
        ingested ? chunkCost(o, w, pty, report, "Chunk/after-ingest") : std::nullopt;
    if (empty && full) {
        const auto n = static_cast<std::int64_t>(o.samples);
        const std::string line = "frame 10.4 ms";
        report.add({"Chunk/empty-handler", empty->handlerUs, "us", n, "", {}, line});
        report.add({"Chunk/full-handler", full->handlerUs, "us", n, "", {}, line});
        report.add({"Chunk/empty-painted", empty->paintedUs, "us", n, "", {}, line});
        report.add({"Chunk/full-painted", full->paintedUs, "us", n, "", {}, line});
        report.add(
            atMost("Chunk/painted-ratio", full->paintedUs / empty->paintedUs, "x", n, 1.5, "-"));
        report.add({"Chunk/empty-cpu", empty->cpuUs, "us", n, "", {}, line});
        report.add({"Chunk/full-cpu", full->cpuUs, "us", n, "", {}, line});
        report.add(atMost("Chunk/cpu-ratio", full->cpuUs / empty->cpuUs, "x", n, 1.5, "-"));
    }
    if (ingested) {
        // The log's own share of memory is bounded by its display cap: the display (at most
        // kDisplayCap UTF-16 characters), the dropped head awaiting compaction (as much again),
        // and the string's growth room; older text is in the spool file, not in memory. The
        // traffic trace keeps beside it only its newest few lines (kMemoryBytes), the spool's
        // index of the lines in view (four bytes each, kViewLines at most) and the lines a view
        // read back (kReadBackBytes); the rest is in its spool file.
        constexpr double kMiB = 1024.0 * 1024.0;
        const double logMiB = 4.0 * static_cast<double>(ReceiveLog::kDisplayCap) * 2.0 / kMiB;
        const double traceMiB =
            (static_cast<double>(TraceModel::kMemoryBytes + TraceModel::kReadBackBytes) +
             static_cast<double>(TraceModel::kViewLines) * double(sizeof(quint32))) /
            kMiB;
        const double boundMiB = logMiB + traceMiB;
        report.add({"Memory/peak-rss",
                    static_cast<double>(ingested->peakKiB) / 1024.0,
                    "MiB",
                    1,
                    "",
                    {},
                    "-"});
        report.add({"Memory/rss-after-ingest",
                    static_cast<double>(ingested->rssKiB) / 1024.0,
                    "MiB",
                    1,
                    "",
                    {},
                    "-"});
        report.add(atMost("Memory/peak-growth",
                          static_cast<double>(ingested->peakKiB - ingested->peakBeforeKiB) / 1024.0,
                          "MiB", 1, boundMiB, "-"));
    }

    wakeCost(o, report);
    eventCost(o, w, pty, report);
    streamCost(o, w, pty, report);
    soloCost(o, w.comm().quietTime().ms, report);
    startupAgainstForm(o, report);
    // The same with the traffic trace open beside the window: it shows every chunk as a line,
    // updated every TraceModel::kPublishMs. Closed, it only keeps the lines.
    root->trace().showTrace();
    if (QTest::qWaitForWindowExposed(&root->trace().traceWindow()))
        eventCost(o, w, pty, report, "+trace");
    else
        report.error("Event/+trace", "the trace window was not shown");
    root->trace().traceWindow().close();
    QApplication::setActiveWindow(&w); // back as showAndConnect left it
    ui.Text2->setFocus();
    spin(1000); // the repaints of closing it are not idle time

    // e. The connected console left alone: what does it cost to sit there?
    runPending();
    EventCounter events;
    app.installEventFilter(&events);
    const double cpu0 = cpuMilliseconds();
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(o.idleSeconds * 1000), &idle, &QEventLoop::quit);
    idle.exec();
    const double idleMs = cpuMilliseconds() - cpu0;
    app.removeEventFilter(&events);
    const double per10s = 10.0 / o.idleSeconds;
    report.add(atMost("Idle/cpu-per-10s", idleMs * per10s, "ms", 1, 5, "-"));
    report.add(
        {"Idle/paints-per-10s", static_cast<double>(events.paints) * per10s, "", 1, "", {}, "-"});
    report.add(
        {"Idle/timers-per-10s", static_cast<double>(events.timers) * per10s, "", 1, "", {}, "-"});

    report.printTable();
    return report.failed() ? 1 : 0;
}
