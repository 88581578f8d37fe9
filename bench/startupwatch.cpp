// SPDX-License-Identifier: MIT
#include "startupwatch.h"

#include <QDir>
#include <QImage>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// Times a program's start-up from outside, using only X events and a monotonic clock. The
// constructor connects, checks for the DAMAGE extension and subscribes to the root window's
// children; launch() then spawns a command, follows its window from creation through mapping to
// first damage, and ends the program. LaunchInterleaved calls launch() in rotating order and
// gathers one series per program. All launches share one connection and one error text, and since
// isValid() means that this text is empty, one failed launch makes later ones return at once.
extern char **environ;

namespace pelx::bench {

namespace {

// Milliseconds as a fraction: 2 s and 500,000,000 ns give 2500.0. The monotonic clock has no fixed
// starting point, so only differences mean anything, but setting the system time cannot distort
// them.
double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

struct StartupWatch::Connection
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;
    std::uint8_t damageEvent = 0; // the first event code of the DAMAGE extension

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    // The pid a window says it belongs to (_NET_WM_PID); 0 when it says none.
    pid_t pidOf(xcb_window_t w) const
    {
        // Reads at most one 32-bit unit. A window without the property replies with another format
        // and no data, so the checks leave the pid at 0, which matches no spawned child.
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<const std::uint32_t *>(xcb_get_property_value(r)));
        std::free(r);
        return pid;
    }

    // The picture `w` shows now, as a 24-bit server holds it; null when it cannot be read.
    QImage image(xcb_window_t w) const
    {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g)
            return {};
        const int width = g->width;
        const int height = g->height;
        const int depth = g->depth;
        std::free(g);
        xcb_get_image_reply_t *r = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, std::uint16_t(width),
                          std::uint16_t(height), ~0u),
            nullptr);
        QImage out;
        // QImage only wraps the reply's memory here, so the deep copy has to be made before the
        // reply is freed. The length check keeps it from reading past a reply with fewer than four
        // bytes per pixel.
        if (r && (depth == 24 || depth == 32) &&
            xcb_get_image_data_length(r) >= width * height * 4)
            out = QImage(xcb_get_image_data(r), width, height, width * 4, QImage::Format_RGB32)
                      .copy();
        std::free(r);
        return out;
    }

    // Waits until the server has handled every request sent so far, and drops the events.
    void settle() const
    {
        // The server answers requests in order, so once this reply is in, events caused by earlier
        // requests are already queued and the loop below can discard them.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t *e = xcb_poll_for_event(c))
            std::free(e);
    }
};

StartupWatch::StartupWatch() : m_x(std::make_unique<Connection>())
{
    int screenNumber = 0;
    m_x->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_x->c)) {
        m_error = QStringLiteral("no X server (DISPLAY)");
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_x->c));
    // With DISPLAY ending in ":0.1" the screen number is 1, so the iterator moves on once, to the
    // second screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_x->root = it.data->root;

    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_x->c, &xcb_damage_id);
    if (!damage || !damage->present) {
        m_error = QStringLiteral("the X server has no DAMAGE extension");
        return;
    }
    m_x->damageEvent = damage->first_event;
    // A DAMAGE client has to announce its version before using the extension's other requests; the
    // reply itself is not needed.
    std::free(xcb_damage_query_version_reply(
        m_x->c, xcb_damage_query_version(m_x->c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));

    constexpr char kPid[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        m_x->c, xcb_intern_atom(m_x->c, 0, sizeof kPid - 1, kPid), nullptr);
    m_x->pidAtom = atom ? atom->atom : 0;
    std::free(atom);

    // Every top-level window created, mapped or gone is told to this process.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_x->c, m_x->root, XCB_CW_EVENT_MASK, &mask);
    m_x->settle();
}

// Defined here because the unique_ptr can only delete Connection where that type is complete.
StartupWatch::~StartupWatch() = default;

std::optional<LaunchTimes> StartupWatch::launch(const QStringList &command, int timeoutMs,
                                                const QString &grabTo)
{
    if (!isValid() || command.isEmpty())
        return std::nullopt;
    // The strings are all in place before pointers to them are taken: a growing vector could move
    // them and leave argv dangling.
    std::vector<std::string> words;
    for (const QString &w : command)
        words.push_back(w.toStdString());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // Events left from before this launch are dropped first, and this round trip stays outside the
    // measured time.
    m_x->settle();
    const double t0 = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        m_error = QStringLiteral("%1 could not be started").arg(command.first());
        return std::nullopt;
    }

    // A damage object on every top-level window as it is created, before anything can be drawn
    // into it: the program's own is found by its pid once it is mapped.
    std::vector<xcb_damage_damage_t> damages;
    xcb_window_t ours = 0;
    LaunchTimes times;
    QImage frame;
    bool drawn = false;
    bool ended = false;
    const double deadline = t0 + timeoutMs;
    const int fd = xcb_get_file_descriptor(m_x->c);
    while (!drawn && !ended && nowMs() < deadline) {
        xcb_generic_event_t *e = xcb_poll_for_event(m_x->c);
        // The queue is emptied before sleeping, since events already read from the socket would
        // not wake poll(). The 20 ms limit lets the loop notice a child that exits without causing
        // an X event, and the deadline.
        if (!e) {
            if (xcb_connection_has_error(m_x->c))
                break;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            int status = 0;
            ended = waitpid(pid, &status, WNOHANG) == pid;
            continue;
        }
        // The top bit only marks events sent by another client. Errors arrive here with type 0,
        // match no branch and are just freed.
        const std::uint8_t type = e->response_type & 0x7F;
        // Taken before any further round trip, so that looking up the pid or fetching the image
        // does not count in the times.
        const double at = nowMs();
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(e);
            const xcb_damage_damage_t d = xcb_generate_id(m_x->c);
            // At this level the server reports when the damaged area stops being empty. Nothing
            // here empties it again, so the first drawing is what gets reported.
            xcb_damage_create(m_x->c, d, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            damages.push_back(d);
            // Sent at once, because polling for events does not flush requests and the program
            // could draw before the damage object exists.
            xcb_flush(m_x->c);
        } else if (type == XCB_MAP_NOTIFY && !ours) {
            const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (m_x->pidOf(mapped->window) == pid) {
                ours = mapped->window;
                times.mappedMs = at - t0;
            }
        } else if (type == m_x->damageEvent + XCB_DAMAGE_NOTIFY && ours) {
            const auto *damaged = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            if (damaged->drawable == ours) {
                times.drawnMs = at - t0;
                drawn = true;
                if (!grabTo.isEmpty())
                    frame = m_x->image(ours);
            }
        }
        std::free(e);
    }

    // A child that ended was already reaped in the loop, so its pid may no longer be signalled.
    // Otherwise the wait blocks until it is gone, which keeps it from overlapping the next launch.
    if (!ended) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    for (const xcb_damage_damage_t d : damages)
        xcb_damage_destroy(m_x->c, d); // those of windows gone fail harmlessly
    m_x->settle();
    if (!drawn) {
        m_error = ended ? QStringLiteral("%1 ended before its window was drawn").arg(command.first())
                        : QStringLiteral("%1 drew no window in %2 ms").arg(command.first()).arg(timeoutMs);
        return std::nullopt;
    }
    if (!grabTo.isEmpty() && !frame.save(grabTo, "PNG")) {
        m_error = QStringLiteral("the first frame of %1 could not be written to %2")
                      .arg(command.first(), grabTo);
        return std::nullopt;
    }
    return times;
}

std::optional<std::vector<LaunchSeries>> LaunchInterleaved(StartupWatch &watch,
                                                           const std::vector<Launched> &programs,
                                                           int rounds, const QString &grabDir)
{
    std::vector<LaunchSeries> series;
    for (const Launched &p : programs)
        series.push_back({p.name, {}, {}});
    const std::size_t n = programs.size();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < n; ++k) {
            // With three programs the rounds run 0 1 2, then 1 2 0, then 2 0 1. Results are stored
            // under i, so each series keeps its program's place whatever the order.
            const std::size_t i = (k + std::size_t(r)) % n;
            const QString grab = grabDir.isEmpty() || r > 0
                                     ? QString()
                                     : QDir(grabDir).filePath(
                                           QString::fromStdString(programs[i].name + ".png"));
            const std::optional<LaunchTimes> t = watch.launch(programs[i].command, 10'000, grab);
            // One failure discards the rounds already measured; the reason stays in the watch.
            if (!t)
                return std::nullopt;
            series[i].mappedMs.push_back(t->mappedMs);
            series[i].drawnMs.push_back(t->drawnMs);
        }
    }
    return series;
}

QString BareFormProgram()
{
    return QStringLiteral(PELX_BAREFORM_PROGRAM);
}

QString ConsoleProgram()
{
    return QStringLiteral(PELX_CONSOLE_PROGRAM);
}

} // namespace pelx::bench
