// SPDX-License-Identifier: MIT
#include "controlchannel.h"

#include "board.h"
#include "replyline.h"
#include "simio.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pelx::sim {

namespace {

// Turns text arriving on a descriptor into calls on a simulated board and its reply line. The
// notifier wakes readable(), which gathers bytes in m_pending, cuts off complete lines and hands
// each to execute(), whose returned string goes out through outputLine(). execute() tests the
// first word against one command after another and returns at the first match. Inputs, limits,
// refusals and state go to the board m_board points at, which the board command can switch; fault
// chances and stale bytes go to m_line whichever board is chosen.
const char kHelp[] = R"(commands, one per line:
  in3 on|off, in4 on|off   force a limit switch closed (it also closes at its position)
  i1 on|off, i2 on|off     set an input active or not
  limits FORWARD REVERSE   positions in pulses where IN3 and IN4 close (FORWARD > REVERSE)
  drop P, corrupt P, split P  set a fault chance of the replies, 0..1
  corrupt-bytes P          chance 0..1 that each byte of a reply is changed
  stale HEX...             put these bytes on the line now, as a late answer's tail
  refuse KEY...|none       acknowledge but do not take these parameters (state-file keys)
  board K                  on a bus: the following commands act on the K-th board of --ids
  state                    print the whole state on one line
  help                     this text
ok help)";

} // namespace

// The board is kept as a pointer because the board command re-seats it, the line as a reference
// because it stays the same. Both must outlive the channel.
ControlChannel::ControlChannel(int fd, Board &board, ReplyLine &line, QObject *parent)
    : QObject(parent), m_fd(fd), m_board(&board), m_line(line),
      m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ControlChannel::readable);
}

void ControlChannel::readable()
{
    // One read per activation is enough: if more than 4096 bytes wait, the notifier fires again.
    // Looping until the input is empty could block, as fd is not made non-blocking here.
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        if (n < 0)
            logLine(QStringLiteral("control channel: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
        logLine(QStringLiteral("control channel closed; the board keeps running"));
        // A descriptor at end of input stays readable, so an enabled notifier would fire without
        // pause.
        m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(buffer, n);
    qsizetype end;
    // One read may bring several commands or part of one: "in3 on\nsta" runs the first and keeps
    // "sta" until its line feed arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // Decoding waits for the whole line, so a UTF-8 character split between two reads stays
        // intact. Trimming also removes the carriage return of a CRLF ending.
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        logLine(QStringLiteral("control: %1").arg(line));
        outputLine(execute(line));
    }
}

QString ControlChannel::execute(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0).toLower();
    // Both texts go into one arg() call, so a "%2" typed in the command is echoed as it is and not
    // filled in.
    const auto error = [&](const QString &why) {
        return QStringLiteral("error %1: %2").arg(line, why);
    };

    static const struct
    {
        const char *name;
        Input input;
    } kInputs[] = {{"in3", Input::In3}, {"in4", Input::In4}, {"i1", Input::I1}, {"i2", Input::I2}};
    for (const auto &in : kInputs) {
        if (command != QLatin1String(in.name))
            continue;
        const QString value = words.value(1).toLower();
        if (words.size() != 2 || (value != QLatin1String("on") && value != QLatin1String("off")))
            return error(QStringLiteral("expected on or off"));
        m_board->setInput(in.input, value == QLatin1String("on"));
        return QStringLiteral("ok %1 %2").arg(command, value);
    }

    if (command == QLatin1String("limits")) {
        bool forwardOk = false;
        bool reverseOk = false;
        const qlonglong forward = words.value(1).toLongLong(&forwardOk);
        const qlonglong reverse = words.value(2).toLongLong(&reverseOk);
        // The checks run left to right, so setLimits() sees only two well-formed numbers; "limits
        // 5 x" stops at reverseOk.
        if (words.size() != 3 || !forwardOk || !reverseOk ||
            !m_board->axis().setLimits(forward, reverse))
            return error(QStringLiteral("expected two positions, forward above reverse"));
        return QStringLiteral("ok limits %1 %2").arg(forward).arg(reverse);
    }

    if (command == QLatin1String("stale") && words.size() >= 2) {
        QByteArray bytes;
        // All words are converted before anything is sent, so one bad word means no bytes reach
        // the line. The length test also turns away forms such as "0x1D", which base 16 would
        // accept.
        for (const QString &w : words.mid(1)) {
            bool ok = false;
            const uint b = w.toUInt(&ok, 16);
            if (!ok || b > 0xFF || w.size() > 2)
                return error(QStringLiteral("expected bytes in hex, such as 00 1D FF"));
            bytes.append(static_cast<char>(b));
        }
        m_line.sendStale(bytes);
        return QStringLiteral("ok stale %1 bytes").arg(bytes.size());
    }

    if (command == QLatin1String("drop") || command == QLatin1String("corrupt") ||
        command == QLatin1String("split") || command == QLatin1String("corrupt-bytes")) {
        bool ok = false;
        const double p = words.value(1).toDouble(&ok);
        if (words.size() != 2 || !ok || !(p >= 0 && p <= 1))
            return error(QStringLiteral("expected a chance from 0 to 1"));
        LineFaults &faults = m_line.faults();
        (command == QLatin1String("drop")            ? faults.drop
         : command == QLatin1String("corrupt")       ? faults.corrupt
         : command == QLatin1String("corrupt-bytes") ? faults.corruptBytes
                                                     : faults.split) = p;
        return QStringLiteral("ok %1 %2").arg(command).arg(p);
    }

    if (command == QLatin1String("refuse") && words.size() >= 2) {
        // A lone "none" gives an empty list, which clears the refusals; beside other words it is
        // passed on as a key.
        const QStringList keys =
            words.size() == 2 && words[1] == QLatin1String("none") ? QStringList{} : words.mid(1);
        if (!m_board->setRefused(keys))
            return error(QStringLiteral("expected state-file keys other than id, or none"));
        return QStringLiteral("ok refuse %1")
            .arg(keys.isEmpty() ? QStringLiteral("none") : keys.join(u' '));
    }

    if (command == QLatin1String("board") && words.size() == 2) {
        bool ok = false;
        const int k = words[1].toInt(&ok);
        // Calling an empty std::function would throw, so without a selector every K is answered
        // with an error. m_board changes only once a board is found.
        Board *b = ok && m_select ? m_select(k) : nullptr;
        if (!b)
            return error(QStringLiteral("no such board on the bus"));
        m_board = b;
        return QStringLiteral("ok board %1").arg(k);
    }

    if (command == QLatin1String("state") && words.size() == 1)
        return m_board->stateLine();
    if (command == QLatin1String("help") && words.size() == 1)
        return QString::fromLatin1(kHelp);
    // Known commands with the wrong number of words can also end here, such as "state now" or
    // "stale" alone.
    return error(QStringLiteral("unknown command (try help)"));
}

} // namespace pelx::sim
