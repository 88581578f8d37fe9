// SPDX-License-Identifier: MIT
#include "quiettime.h"

#include <QCoreApplication>

#include <algorithm>

namespace pelx {

namespace {

using std::chrono::microseconds;

// Works out how many milliseconds of silence end a reply and words the reason for the operator.
// ChooseQuietTime lets a valid override win and otherwise goes by the kind of device, summing in
// microseconds and rounding up once, at the end, through CeilMs. A rejected override leaves a note
// that is added to the reason of whichever device rule then applies, and QuietTimeHelp puts that
// reason into the tooltip line.
int CeilMs(microseconds t)
{
    return static_cast<int>((t.count() + 999) / 1000);
}

// toInt fails on empty, fractional or overflowing text, so " 20 " gives 20 while "20.5", "0" and
// "1001" give none.
std::optional<int> OverrideMs(const QString &text)
{
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    if (!ok || ms < kMinOverrideMs || ms > kMaxOverrideMs)
        return std::nullopt;
    return ms;
}

QString DriverText(const DeviceFacts &facts)
{
    return facts.driver.isEmpty()
               ? QString()
               : QCoreApplication::translate("PortHelp", "，驱动 %1").arg(facts.driver);
}

} // namespace

QString QuietTimeHelp(const QuietTime &quiet)
{
    return QCoreApplication::translate(
               "PortHelp", "接收：线路安静 %1 ms 即取走一个回复（%2）；环境变量 PELX_QUIET_MS "
                           "可另设 %3..%4 ms")
        .arg(quiet.ms)
        .arg(quiet.reason)
        .arg(kMinOverrideMs)
        .arg(kMaxOverrideMs);
}

std::chrono::microseconds CharacterTime(int baud, int bitsPerCharacter)
{
    Q_ASSERT(baud > 0);
    // Adding baud - 1 before dividing rounds up: 10 bits at 9600 baud give 1042 µs, not 1041.
    const std::int64_t bitsUs = std::int64_t{bitsPerCharacter} * 1'000'000;
    return microseconds((bitsUs + baud - 1) / baud);
}

QuietTime ChooseQuietTime(const DeviceFacts &facts, microseconds characterTime)
{
    QString ignored;
    if (facts.overrideText) {
        if (const auto ms = OverrideMs(*facts.overrideText))
            return {*ms, QuietRule::Override,
                    QCoreApplication::translate("PortHelp", "由环境变量 PELX_QUIET_MS=%1 指定")
                        .arg(*ms)};
        // At most 20 characters of the rejected text are quoted, which keeps the line short.
        ignored = QCoreApplication::translate(
                      "PortHelp", "；PELX_QUIET_MS=“%1”无效（应为 %2..%3 的整数），未采用")
                      .arg(facts.overrideText->left(20))
                      .arg(kMinOverrideMs)
                      .arg(kMaxOverrideMs);
    }

    switch (facts.kind) {
    case DeviceKind::Uart: {
        // With 1042 µs characters, five take 5210 µs, or 6 ms rounded up, so the minimum of 10 ms
        // applies; at 8334 µs the result is 42 ms.
        const int ms = std::max(CeilMs(kUartQuietCharacters * characterTime), kMinQuietMs);
        return {ms, QuietRule::Uart,
                QCoreApplication::translate("PortHelp", "本机串口%1：五个字符时间，至少 %2 ms%3")
                    .arg(DriverText(facts))
                    .arg(kMinQuietMs)
                    .arg(ignored)};
    }
    case DeviceKind::UsbBridge:
        // Tests whether a latency was read, not its value: 0 ms is a known latency too.
        if (facts.latencyTimerMs) {
            // For a 16 ms timer and 1042 µs characters: 21000 + 2084 = 23084 µs, which becomes 24
            // ms.
            const microseconds t = std::chrono::milliseconds(*facts.latencyTimerMs + kLoopMarginMs) +
                                   kBridgeQuietCharacters * characterTime;
            const int ms = std::max(CeilMs(t), kMinQuietMs);
            return {ms, QuietRule::BridgeLatency,
                    QCoreApplication::translate(
                        "PortHelp", "USB 转串口%1，延迟计时器 %2 ms：加 %3 ms 余量和两个字符时间，"
                                    "至少 %4 ms%5")
                        .arg(DriverText(facts))
                        .arg(*facts.latencyTimerMs)
                        .arg(kLoopMarginMs)
                        .arg(kMinQuietMs)
                        .arg(ignored)};
        }
        return {kFallbackQuietMs, QuietRule::FallbackUnlearnt,
                QCoreApplication::translate("PortHelp", "USB 转串口%1，读不到其延迟计时器%2")
                    .arg(DriverText(facts), ignored)};
    case DeviceKind::PseudoTerminal:
        return {
            kFallbackQuietMs, QuietRule::FallbackUnlearnt,
            QCoreApplication::translate("PortHelp", "伪终端，其后的程序或网络串口可能分段送出%1")
                .arg(ignored)};
    case DeviceKind::Unknown:
        break;
    }
    return {kFallbackQuietMs, QuietRule::FallbackUnlearnt,
            QCoreApplication::translate("PortHelp", "设备类型未知%1").arg(ignored)};
}

} // namespace pelx
