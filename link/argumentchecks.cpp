// SPDX-License-Identifier: MIT
#include "argumentchecks.h"

#include "commandcodes.h"
#include "connect.h"
#include "fieldconversions.h"
#include "framemeaning.h"
#include "linetime.h"
#include "module1.h"
#include "mscomm.h"
#include "parameterfile.h"
#include "porttext.h"
#include "refusaltext.h"
#include "settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pelx {

namespace {

// Leaves the member empty that holds received bytes in the problems of link/board.cpp: a refusal
// comes before there is any answer to show.
Problem refused(const QString &message)
{
    return Problem{Problem::Kind::Refused, message, {}, {}};
}

// An ID as typed for `option`: a whole number 0 to 255, not an identity code.
Checked<int> idFrom(const QString &option, const QString &text)
{
    int id = 0;
    // WholeNumberProblem fills `id` only when it finds nothing wrong, so `id` counts only below
    // this return. "256" for --id reads "--id: 256 is out of range (0 to 255): nothing sent".
    if (const auto problem = WholeNumberProblem(text, 0, kLastId, &id))
        return refused(QStringLiteral("%1: %2: nothing sent").arg(option, *problem));
    // The identity codes lie within 0 to 255, so the range check lets them through and they need a
    // test of their own.
    if (IsIdentityCode(id))
        return refused(option + QStringLiteral(": ") + IdentityCodeText(id));
    return id;
}

// Shared by CheckSetting and CheckSettings, so that the ID is refused in the same words whether it
// comes by name or by key.
Problem idIsNoSetting()
{
    return refused(QStringLiteral("the ID is changed with set-id, not set"));
}

} // namespace

std::optional<double> PlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A run of several hundred digits fits the pattern but not a double, so the conversion can
    // still fail here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tests in the order number, whole, range, and the first failure gives the message: "300.5" for 0
// to 255 is reported as not whole, not as out of range. `value` must not be null, and it is left
// untouched on failure.
std::optional<QString> WholeNumberProblem(const QString &text, int low, int high, int *value)
{
    const auto number = PlainNumber(text);
    if (!number)
        return QStringLiteral("'%1' is not a number").arg(text);
    if (*number != std::floor(*number))
        return QStringLiteral("'%1' must be a whole number").arg(text);
    // Compared as doubles before the cast below, because converting a double that does not fit an
    // int is undefined.
    if (*number < low || *number > high)
        return QStringLiteral("%1 is out of range (%2 to %3)").arg(text).arg(low).arg(high);
    *value = static_cast<int>(*number);
    return std::nullopt;
}

// Text of blanks alone counts as not given.
std::optional<Problem> CheckPortGiven(const QString &port)
{
    if (!port.trimmed().isEmpty())
        return std::nullopt;
    return refused(QStringLiteral("--port is required (a port number or a device such as %1), "
                                  "or PELX_PORT")
                       .arg(ExamplePortName()));
}

std::optional<Problem> CheckPortName(const QString &text, const QProcessEnvironment &env)
{
    const std::optional<PortTextFault> fault = CheckPortText(text, env);
    if (!fault)
        return std::nullopt;
    return Problem{*fault == PortTextFault::NoSuchDevice ? Problem::Kind::PortFailed
                                                         : Problem::Kind::Refused,
                   DescribePortTextFault(*fault, text, QStringLiteral("--port")),
                   {},
                   {}};
}

// Only the text of a failed open is built after the switch; each other outcome returns from inside
// it. AlreadyOpen is a success here, since the port can be used.
std::optional<Problem> ConnectProblem(const ConnectResult &result, const QString &text)
{
    switch (result.outcome) {
    case ConnectResult::Outcome::Opened:
    case ConnectResult::Outcome::AlreadyOpen:
        return std::nullopt;
    case ConnectResult::Outcome::OutOfRange: // CheckPortName refuses it before
        return refused(DescribePortTextFault(PortTextFault::OutOfRange, text,
                                             QStringLiteral("--port")));
    case ConnectResult::Outcome::OpenFailed:
        break;
    }
    // The typed text stands in when the result names no device. Both arguments go into one arg()
    // call, so a percent sign in the first is not taken for a placeholder of the second.
    return Problem{Problem::Kind::PortFailed,
                   QStringLiteral("cannot open %1: %2")
                       .arg(result.device.isEmpty() ? text : result.device,
                            ExplainOpenFailure(result.device, result.reason)),
                   {},
                   {}};
}

Checked<int> CheckAddress(const QString &text)
{
    return idFrom(QStringLiteral("--id"), text);
}

Checked<int> CheckNewId(const QString &text)
{
    return idFrom(QStringLiteral("set-id"), text);
}

// Checks the text alone, so it can run before a port is open. Whether the wait is long enough for
// a command is left to CheckTimeoutFor, which needs the open port.
Checked<std::chrono::milliseconds> CheckTimeout(const QString &text)
{
    int ms = 0;
    if (const auto problem = WholeNumberProblem(text, 1, kMaxTimeoutMs, &ms))
        return refused(QStringLiteral("--timeout takes a number of milliseconds from 1 to %1: %2")
                           .arg(kMaxTimeoutMs)
                           .arg(*problem));
    return std::chrono::milliseconds(ms);
}

// 0 is accepted and means that a request gets no further try.
Checked<int> CheckRetries(const QString &text)
{
    int retries = 0;
    if (const auto problem = WholeNumberProblem(text, 0, kMaxRetries, &retries))
        return refused(
            QStringLiteral("--retries takes 0 to %1: %2").arg(kMaxRetries).arg(*problem));
    return retries;
}

// Needs the open port, because the quiet time is asked of `comm`. The least wait is line time plus
// quiet time, and a timeout equal to it passes: with 20 ms of line and 30 ms of quiet, 50 is
// accepted and 49 refused.
std::optional<Problem> CheckTimeoutFor(std::chrono::milliseconds timeout, const QString &command,
                                       bool readsBlock, const MSComm &comm)
{
    const int answerBytes = readsBlock ? code::kParameterBlockSize : kShortAnswerBytes;
    const int line = LineMs(kFrameBytes + answerBytes);
    const int quiet = comm.quietTime().ms;
    const int minimum = line + quiet;
    if (timeout.count() >= minimum)
        return std::nullopt;
    return refused(QStringLiteral("--timeout %1 ms is too short for %2: at least %3 ms (%4 ms of "
                                  "line time for the frame and a %5-byte answer at %6 baud, and "
                                  "%7 ms of quiet line that ends a reply on %8): nothing sent")
                       .arg(timeout.count())
                       .arg(command)
                       .arg(minimum)
                       .arg(line)
                       .arg(answerBytes)
                       .arg(kBaud)
                       .arg(quiet)
                       .arg(comm.device()));
}

Checked<QList<int>> CheckScanIds(const QList<int> &asked)
{
    if (asked.isEmpty())
        return refused(QStringLiteral("--ids gives no ID to try: nothing sent"));
    // Every ID is range-checked before any is left out, so one bad ID refuses the whole list: 5,
    // 300 is refused, while 5, 189, 7 becomes 5, 7. `inRange` is only there to satisfy the call.
    for (const int id : asked) {
        int inRange = 0;
        if (const auto problem = WholeNumberProblem(QString::number(id), 0, kLastId, &inRange))
            return refused(QStringLiteral("--ids: %1: nothing sent").arg(*problem));
    }
    // Works on a copy, as `asked` is const. The order stays, and an ID listed twice stays twice.
    QList<int> ids = asked;
    ids.removeIf([](int id) { return IsIdentityCode(id); });
    if (ids.isEmpty())
        return refused(QStringLiteral("--ids leaves no ID to try: 189 and 190 (BD, BE) cannot be "
                                      "addressed"));
    return ids;
}

Checked<std::pair<ParameterKey, double>> CheckSetting(const QString &name, const GivenValue &value,
                                                      const GivenSettings &earlier)
{
    const std::optional<ParameterKey> key = KeyFromName(name);
    if (!key)
        return refused(QStringLiteral("unknown key '%1' (see pelx set --help)").arg(name));
    if (*key == ParameterKey::DeviceId) // refused whatever its value
        return idIsNoSetting();
    if (std::any_of(earlier.begin(), earlier.end(), [&](const auto &e) { return e.first == *key; }))
        return refused(QStringLiteral("%1 is given more than once: nothing sent").arg(name));
    const QString *text = std::get_if<QString>(&value);
    // Messages quote typed text exactly as typed; a value given as a number is written out by
    // DecimalText.
    const QString shown = text ? *text : DecimalText(std::get<double>(value));
    if (*key == ParameterKey::Direction) {
        if (!text || (*text != QLatin1String("forward") && *text != QLatin1String("reverse")))
            return refused(
                QStringLiteral("direction takes forward or reverse, not '%1'").arg(shown));
        // The direction is held as a number from here on, 1 for forward and 0 for reverse, yet the
        // bare numbers 1 and 0 are refused above.
        return std::pair{*key, *text == QLatin1String("forward") ? 1.0 : 0.0};
    }
    // Typed text must pass PlainNumber; a double is taken as it is and may be infinite or NaN,
    // hence the isfinite test that follows.
    const std::optional<double> number = text ? PlainNumber(*text) : std::get<double>(value);
    if (!number || !std::isfinite(*number))
        return refused(QStringLiteral("%1: '%2' is not a number: nothing sent").arg(name, shown));
    if (*key != ParameterKey::StepAngle && *number != std::floor(*number))
        return refused(
            QStringLiteral("%1: '%2' must be a whole number: nothing sent").arg(name, shown));
    return std::pair{*key, *number};
}

// Puts the given values into a fresh ParameterValues and lets FirstOutOfRange choose which to
// report, so the order of `given` does not decide it. If a key occurs twice, the later value is
// the one checked.
std::optional<Problem> CheckSettings(const GivenSettings &given, RangeWords words)
{
    ParameterValues check;
    for (const auto &[key, value] : given) {
        if (key == ParameterKey::DeviceId)
            return idIsNoSetting();
        SetValue(check, key, value);
    }
    const std::optional<ParameterKey> bad = FirstOutOfRange(check);
    if (!bad)
        return std::nullopt;
    // FirstOutOfRange yields only a key, so the value to quote is looked up again in `given`.
    if (words == RangeWords::WithValue)
        for (const auto &[key, value] : given)
            if (key == *bad)
                return refused(DescribeOutOfRange(FieldOf(key), value));
    return refused(DescribeOutOfRange(FieldOf(*bad)));
}

// Does no rounding itself: it builds the MotorSetup frame from the given values, decodes that
// frame again and compares the angle found there, so the answer follows whatever the frame really
// carries.
std::optional<RoundedValue> RoundedStepAngle(const GivenSettings &given)
{
    const auto angle = std::find_if(given.begin(), given.end(), [](const auto &g) {
        return g.first == ParameterKey::StepAngle;
    });
    if (angle == given.end())
        return std::nullopt;
    ParameterValues values;
    for (const auto &[key, value] : given)
        SetValue(values, key, value);
    const auto frame = SettingFrame(Setting::MotorSetup, values);
    // SettingFrame can return nothing, which is why the values must have passed CheckSettings
    // before.
    Q_ASSERT(frame);
    for (const MeaningValue &v : DescribeFrame(*frame).values)
        if (v.field == Field::StepAngle && v.value != angle->second)
            return RoundedValue{ParameterKey::StepAngle, angle->second, v.value};
    return std::nullopt;
}

QString RoundedText(const RoundedValue &rounded)
{
    return QStringLiteral("%1 %2 is sent as %3 (hundredths of a degree)")
        .arg(KeyName(rounded.key), DecimalText(rounded.given), DecimalText(rounded.sent));
}

} // namespace pelx
