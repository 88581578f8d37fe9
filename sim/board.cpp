// SPDX-License-Identifier: MIT
#include "board.h"

#include "commandcodes.h"
#include "simio.h"

#include <QStringList>

namespace pelx::sim {

namespace {

// Simulates one board's side of the serial protocol. Received bytes go through FrameScanner, and
// each valid frame goes to handle, which changes the parameters, drives the axis or passes input
// and output functions to handleIo. Answers leave through m_send, mostly built by reply; frames
// for another ID, unknown codes and failed saves get none. Parameter changes pass through take,
// which can keep the old value while the frame is still acknowledged. The axis runs on its own
// timer, so an answer to a motion command does not mean that the motion has ended.
constexpr std::uint8_t sumOf(const std::uint8_t *bytes, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// QByteArray holds char, which may be signed; without the cast a byte FF could read as -1 and
// never match a header or add up correctly.
std::uint8_t byteAt(const QByteArray &b, qsizetype i)
{
    return static_cast<std::uint8_t>(b[i]);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

// Each returned item removes at least one byte from the buffer, so a caller can loop until nothing
// comes back. An incomplete frame stays buffered for the next feed.
std::optional<FrameScanner::Item> FrameScanner::next()
{
    if (m_buffer.isEmpty())
        return std::nullopt;
    const char header[] = {static_cast<char>(code::kHeader0),
                           static_cast<char>(code::kCommandHeader1)};
    const qsizetype at = m_buffer.indexOf(QByteArrayView(header, 2));
    if (at != 0) {
        // Skip everything before the header; with no header at all, keep a final FF, which may
        // be the first half of one.
        qsizetype skip = at;
        // With 01 02 FF buffered and no header, skip is 3 - 1 = 2 and the FF stays. A lone FF
        // gives skip 0, which means waiting for more bytes.
        if (at < 0)
            skip = m_buffer.size() - (byteAt(m_buffer, m_buffer.size() - 1) == code::kHeader0);
        if (skip == 0)
            return std::nullopt;
        Item item{std::nullopt, m_buffer.left(skip), false};
        m_buffer.remove(0, skip);
        return item;
    }
    // From here the header is at index 0, so only the length and the checksum are left to test.
    if (m_buffer.size() < 10)
        return std::nullopt;
    CommandFrame f{};
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = byteAt(m_buffer, static_cast<qsizetype>(i));
    if (sumOf(f.data(), 9) != f[9]) {
        Item item{std::nullopt, m_buffer.left(10), true};
        // The item reports all ten bytes but only the FF is dropped, so the other nine are scanned
        // again and may show up in a later item as skipped bytes or as part of a frame.
        m_buffer.remove(0, 1);
        return item;
    }
    m_buffer.remove(0, 10);
    return Item{f, {}, false};
}

// The line is captured by reference and has to outlive the board; the path is copied into the
// store. An empty path gives an empty store, which SaveParameters tests for.
Board::Board(const Parameters &parameters, const QString &statePath, ReplyLine &line,
             QObject *parent)
    : Board(
          parameters,
          statePath.isEmpty() ? ParameterStore{} : ParameterStore{[statePath](const Parameters &p) {
              return saveParameters(statePath, p);
          }},
          [&line](const QByteArray &reply) { line.send(reply); }, parent)
{
}

Board::Board(const Parameters &parameters, ParameterStore store, ReplySink send, QObject *parent)
    : QObject(parent), m_p(parameters), m_store(std::move(store)), m_send(std::move(send))
{
    // Runs directly inside the axis call that ends a move, so a move that ends at once is logged
    // before its command is answered.
    connect(&m_axis, &Axis::stopped, this, [](std::int64_t position, bool reached) {
        logLine(QStringLiteral("axis stopped at %1, %2")
                    .arg(position)
                    .arg(reached ? QStringLiteral("target reached")
                                 : QStringLiteral("target not reached")));
        outputLine(QStringLiteral("stopped position=%1 reached=%2").arg(position).arg(reached));
    });
}

void Board::receive(QByteArrayView bytes)
{
    m_scanner.feed(bytes);
    while (const std::optional<FrameScanner::Item> item = m_scanner.next()) {
        if (item->frame) {
            handle(*item->frame);
        } else if (item->badChecksum) {
            logLine(QStringLiteral("rx %1 bad checksum, no answer").arg(hexBytes(item->discarded)));
        } else {
            logLine(QStringLiteral("rx skipped %1").arg(hexBytes(item->discarded)));
        }
    }
}

// Builds the nine leading bytes and appends their sum, header included. The two bytes after the
// header are parameters because identity answers put their code where others put the ID.
void Board::reply(std::uint8_t byte2, std::uint8_t byte3, std::uint8_t code, std::uint8_t p5,
                  std::uint8_t p6, std::uint8_t p7, std::uint8_t p8)
{
    const std::uint8_t b[9] = {
        code::kHeader0, code::kReplyHeader1, byte2, byte3, code, p5, p6, p7, p8};
    QByteArray r(reinterpret_cast<const char *>(b), 9);
    r.append(static_cast<char>(sumOf(b, 9)));
    m_send(r);
}

// Sets the field unless its key is refused. A refusal is logged only when the value would have
// changed, and the caller answers either way.
template <typename T> void Board::take(const char *key, T &field, T value)
{
    if (!m_refused.contains(QLatin1String(key))) {
        field = value;
        return;
    }
    if (field != value)
        logLine(QStringLiteral("refuses %1 %2: keeps %3")
                    .arg(QLatin1String(key))
                    .arg(static_cast<qulonglong>(value))
                    .arg(static_cast<qulonglong>(field)));
}

// Every key is checked before the list is replaced, so one bad key leaves the old list whole. An
// empty list lifts all refusals. "id" is turned down because SetId assigns the ID without going
// through take.
bool Board::setRefused(const QStringList &keys)
{
    const QStringList known = parameterKeys();
    for (const QString &k : keys)
        if (!known.contains(k) || k == QLatin1String("id"))
            return false;
    m_refused = keys;
    return true;
}

double Board::pulsesPerSecond() const
{
    // Pulses per second = revolutions per second x full steps per revolution x subdivision.
    if (m_p.angleCode == 0)
        return 0;
    // Angle code 180 is 1.8 degrees, or 200 full steps per revolution; at speed 60 and subdivision
    // 16 that makes 1 x 200 x 16 = 3200 pulses/s. Angle code 0 returned earlier, as it would
    // divide by zero; its rate of 0 makes the axis refuse to start.
    const double stepAngle = m_p.angleCode / 100.0; // degrees per full step
    return m_p.speed / 60.0 * (360.0 / stepAngle) * m_p.subdivision;
}

// The tests run from general to specific: identity frames, then the ID, the channel and the code.
// Identity frames have to come first, since their third byte is a code and would fail the ID test.
void Board::handle(const CommandFrame &f)
{
    const QString frameText = hexBytes(
        QByteArrayView(reinterpret_cast<const char *>(f.data()), static_cast<qsizetype>(f.size())));
    logLine(QStringLiteral("rx %1").arg(frameText));

    // The identity frames carry their code where the ID goes, so any board answers them.
    if (f[2] == code::SetId) {
        // The new ID holds from here on, so the answer already carries it, and it is stored only
        // when SaveParameters comes.
        m_p.id = f[3];
        logLine(QStringLiteral("device ID is now %1").arg(m_p.id));
        return reply(code::SetId, m_p.id, 0, 0, 0, 0, 0);
    }
    if (f[2] == code::ReadId)
        return reply(code::ReadId, m_p.id, 0, 0, 0, 0, 0);
    if (f[2] != m_p.id) {
        logLine(QStringLiteral("for device ID %1, not this board (%2): no answer")
                    .arg(f[2])
                    .arg(m_p.id));
        return;
    }

    const std::uint8_t channel = f[3];
    const std::uint8_t c = f[4];
    if (channel == code::kBoardChannel && c == code::IoControl)
        return handleIo(f);
    if (channel != code::kMotorChannel) {
        logLine(QStringLiteral("unknown channel %1 for code %2: no answer").arg(channel).arg(c));
        return;
    }
    // Sends back the data bytes as received, not the stored values, so a refused parameter looks
    // accepted until the parameters are read back.
    const auto echo = [&] { reply(m_p.id, channel, c, f[5], f[6], f[7], f[8]); };
    // Two-byte values come low byte first: 80 0C is 0C80 hex, or 3200.
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
    };
    switch (c) {
    case code::MotorSetup:
        take("subdivision", m_p.subdivision, word(5));
        take("angle_code", m_p.angleCode, f[7]);
        return echo();
    case code::QueryDone:
        // Byte 5 is reached and byte 6 is moving. Both are 0 when the last move ended short or
        // none has been made yet.
        return reply(m_p.id, channel, c, m_axis.reached() ? 1 : 0, m_axis.isMoving() ? 1 : 0, 0, 0);
    case code::SetDistance:
        // Three bytes, low byte first: 40 1F 00 is 8000 pulses, and the largest distance is
        // 16777215.
        take("distance", m_p.distance,
             static_cast<std::uint32_t>(f[5] | (f[6] << 8) | (f[7] << 16)));
        return echo();
    case code::SetStartFrequency:
        take("direction", m_p.direction, f[5]);
        take("start_frequency", m_p.startFrequency, word(6));
        return echo();
    case code::SetSpeed:
        take("ramp_frequency", m_p.rampFrequency, word(5));
        take("speed", m_p.speed, word(7));
        return echo();
    case code::Stop:
        logLine(m_p.stopMode == 2 ? QStringLiteral("axis: immediate stop")
                                  : QStringLiteral("axis: slow stop"));
        // Stop mode 2 halts at once and every other value gives the slow stop, which is still
        // running on when the echo goes out.
        m_axis.stop(m_p.stopMode == 2);
        return echo();
    case code::Forward:
    case code::Reverse: {
        const bool forward = c == code::Forward;
        logLine(QStringLiteral("axis: %1 until %2 at %3 pulses/s")
                    .arg(forward ? QStringLiteral("forward") : QStringLiteral("reverse"),
                         forward ? QStringLiteral("IN3") : QStringLiteral("IN4"))
                    .arg(pulsesPerSecond()));
        m_axis.runToSwitch(forward ? 1 : -1, pulsesPerSecond());
        return echo();
    }
    case code::Run: {
        const bool forward = m_p.direction != 0;
        logLine(QStringLiteral("axis: run %1 pulses %2 at %3 pulses/s")
                    .arg(m_p.distance)
                    .arg(forward ? QStringLiteral("forward") : QStringLiteral("reverse"))
                    .arg(pulsesPerSecond()));
        // The distance is unsigned, so it is widened to a signed type before the minus sign;
        // negating 8000 in 32 unsigned bits would give 4294959296.
        const auto pulses = static_cast<std::int64_t>(m_p.distance);
        m_axis.moveBy(forward ? pulses : -pulses, pulsesPerSecond());
        return echo();
    }
    case code::SetRunMode:
        take("run_mode", m_p.runMode, f[5]);
        return echo();
    case code::SetStopMode:
        take("stop_mode", m_p.stopMode, f[5]);
        return echo();
    case code::SetHoming:
        // Answered with the value in byte 6 and 0 in byte 5: the input-status answer shares
        // code 0C, and a reader that takes byte 5 as the I/O function must not see 8 or 9 here.
        take("homing", m_p.homing, f[5]);
        // Sends the stored value, so a refused homing mode shows here, unlike in the echoed
        // answers.
        return reply(m_p.id, channel, c, 0, m_p.homing, 0, 0);
    case code::SetTriggerMode:
        take("trigger_mode", m_p.triggerMode, f[5]);
        return echo();
    case code::SaveParameters:
        // Without a store the command is still acknowledged. A failed save stays silent, so the
        // console sees a missing answer and not a false confirmation.
        if (m_store) {
            const QString error = m_store(m_p);
            if (!error.isEmpty()) {
                logLine(QStringLiteral("saving failed: %1; no answer").arg(error));
                return;
            }
            logLine(QStringLiteral("parameters saved"));
        }
        return echo();
    case code::ReadParameters:
        return m_send(parameterBlock(m_p));
    default:
        logLine(QStringLiteral("unknown code %1: no answer").arg(c));
        return;
    }
}

// The function number arrives in byte 6 but goes back in byte 5, with the resulting value in byte
// 6.
void Board::handleIo(const CommandFrame &f)
{
    const std::uint8_t function = f[6];
    std::uint8_t value = 0;
    switch (function) {
    case code::kIoLedOff:
    case code::kIoLedOn:
        m_led = function == code::kIoLedOn;
        value = m_led;
        break;
    case code::kIoOc1On:
    case code::kIoOc1Off:
    case code::kIoOc2On:
    case code::kIoOc2Off:
    case code::kIoOc3On:
    case code::kIoOc3Off: {
        // The output codes run in on/off pairs from kIoOc1On. An offset of 3 gives index 1 and an
        // odd remainder, which switches OC2 off; this relies on the six codes staying consecutive.
        const auto index = static_cast<std::size_t>((function - code::kIoOc1On) / 2);
        m_oc[index] = (function - code::kIoOc1On) % 2 == 0;
        value = m_oc[index];
        break;
    }
    case code::kIoReadIn3In4:
        value = inputStatus(m_axis.in3Closed(), m_axis.in4Closed());
        break;
    case code::kIoReadI1I2:
        value = inputStatus(m_i1, m_i2);
        break;
    default:
        logLine(QStringLiteral("unknown I/O function %1: no answer").arg(function));
        return;
    }
    reply(m_p.id, code::kBoardChannel, code::IoControl, function, value, 0, 0);
}

std::uint8_t Board::inputStatus(bool first, bool second) const
{
    return static_cast<std::uint8_t>((first ? code::kStatusFirst : 0) |
                                     (second ? code::kStatusSecond : 0));
}

// Releasing IN3 or IN4 only lifts the forcing: inputActive still returns true while the axis
// stands at or beyond that limit.
void Board::setInput(Input input, bool active)
{
    switch (input) {
    case Input::In3:
        return m_axis.forceSwitch(1, active);
    case Input::In4:
        return m_axis.forceSwitch(-1, active);
    case Input::I1:
        m_i1 = active;
        return;
    case Input::I2:
        m_i2 = active;
        return;
    }
}

bool Board::inputActive(Input input) const
{
    switch (input) {
    case Input::In3:
        return m_axis.in3Closed();
    case Input::In4:
        return m_axis.in4Closed();
    case Input::I1:
        return m_i1;
    case Input::I2:
        return m_i2;
    }
    return false;
}

QString Board::stateLine() const
{
    QStringList parts{QStringLiteral("state")};
    // Reuses the parameter file's text, dropping blank and comment lines, so a parameter added
    // there appears here as well.
    for (const QByteArray &line : parametersText(m_p).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            parts << QString::fromLatin1(line);
    parts << QStringLiteral("led=%1").arg(onOff(m_led));
    for (std::size_t i = 0; i < m_oc.size(); ++i)
        parts << QStringLiteral("oc%1=%2").arg(i + 1).arg(onOff(m_oc[i]));
    parts << QStringLiteral("in3=%1").arg(onOff(inputActive(Input::In3)))
          << QStringLiteral("in4=%1").arg(onOff(inputActive(Input::In4)))
          << QStringLiteral("i1=%1").arg(onOff(m_i1)) << QStringLiteral("i2=%1").arg(onOff(m_i2))
          << QStringLiteral("position=%1").arg(m_axis.position())
          << QStringLiteral("moving=%1").arg(m_axis.isMoving() ? 1 : 0)
          << QStringLiteral("reached=%1").arg(m_axis.reached() ? 1 : 0)
          << QStringLiteral("forward_limit=%1").arg(m_axis.forwardLimit())
          << QStringLiteral("reverse_limit=%1").arg(m_axis.reverseLimit());
    return parts.join(QLatin1Char(' '));
}

} // namespace pelx::sim
