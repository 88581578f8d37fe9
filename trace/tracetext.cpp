// SPDX-License-Identifier: MIT
#include "tracetext.h"

#include "commandcodes.h"
#include "fieldconversions.h"

#include <QStringList>

#include <span>

namespace pelx {

namespace {

// Turns decoded frames and receive chunks into lines of Chinese text for the operator. The
// overloads taking raw bytes pass a view of them to DescribeFrame or DescribeChunk, then hand the
// result to the overload that phrases it. A frame's text starts in command, which sends board I/O
// to ioFrame and names parameters through parameterValue; the address and checksum notes are
// appended after it. A chunk's text is a list of phrases joined at the end. No state is kept
// between calls, so their order is free. The view borrows the array's bytes, so the array must
// outlive it.
std::span<const std::uint8_t> span(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The first entry for the field wins. A field that is absent gives 0, which callers cannot tell
// from a real 0.
double valueOf(const std::vector<MeaningValue> &values, Field f)
{
    for (const MeaningValue &v : values)
        if (v.field == f)
            return v.value;
    return 0;
}

} // namespace

QString TraceText::value(Field f, double v)
{
    // Only exactly 0 reads as 反向; every other value reads as 正向.
    if (f == Field::Direction)
        return v == 0 ? tr("反向") : tr("正向");
    return DecimalText(v);
}

QString TraceText::parameterValue(const MeaningValue &mv)
{
    // A field without a row in the parameter table has no caption or unit, so its bare value is
    // shown.
    const ParameterRow *row = RowOf(mv.field);
    if (!row)
        return value(mv.field, mv.value);
    // The operator's name of the parameter, as the window's hints give it.
    QString text = QCoreApplication::translate("Hints", row->caption.data()) + u' ' +
                   value(mv.field, mv.value);
    // The length is passed with the pointer, so the unit needs no terminating null.
    if (!row->unit.empty())
        text += u' ' + QLatin1StringView(row->unit.data(), qsizetype(row->unit.size()));
    return text;
}

// A board I/O frame: the function, and a first argument other than the buttons' own.
QString TraceText::ioFrame(const FrameMeaning &m)
{
    QString text;
    const int function = static_cast<int>(valueOf(m.values, Field::IoFunction));
    switch (function) {
    case code::kIoLedOff:
        text = tr("LED 熄灭");
        break;
    case code::kIoLedOn:
        text = tr("LED 点亮");
        break;
    case code::kIoOc1On:
    case code::kIoOc2On:
    case code::kIoOc3On:
        // Integer division gives codes 2n and 2n+1 the same output number: 4 and 5 both give 2.
        // The label holds only while the OC constants keep that numbering.
        text = tr("OC%1 打开").arg(function / 2);
        break;
    case code::kIoOc1Off:
    case code::kIoOc2Off:
    case code::kIoOc3Off:
        text = tr("OC%1 关闭").arg(function / 2);
        break;
    case code::kIoReadIn3In4:
        text = tr("读取 IN3/IN4");
        break;
    case code::kIoReadI1I2:
        text = tr("读取 I1/I2 状态");
        break;
    default:
        text = tr("输入输出功能 %1").arg(function);
        break;
    }
    // A frame that carries no argument value is treated here as having argument 0.
    const double argument = valueOf(m.values, Field::IoArgument);
    if (argument != code::kIoSelector)
        text += tr("（参数 %1）").arg(DecimalText(argument));
    return text;
}

QString TraceText::frame(const FrameMeaning &m)
{
    QString text = command(m);
    if (m.deviceId) {
        // The expected channel depends on the command, so the channel is named only when it
        // differs from the usual one for that kind of frame.
        const std::uint8_t usual =
            m.command == Command::IoControl ? code::kBoardChannel : code::kMotorChannel;
        if (m.channel != usual)
            text += tr("（设备 %1，通道 %2）").arg(*m.deviceId).arg(m.channel);
        else
            text += tr("（设备 %1）").arg(*m.deviceId);
    }
    // An unknown frame is already reported as not being a console command, so a checksum note
    // would add nothing.
    if (!m.checksumOk && m.command != Command::Unknown)
        text += tr("，校验和错误");
    return text;
}

// The command and its values, without the address.
QString TraceText::command(const FrameMeaning &m)
{
    switch (m.command) {
    case Command::Stop:
        return tr("停止");
    case Command::Forward:
        return tr("正转");
    case Command::Reverse:
        return tr("反转");
    case Command::Run:
        return tr("运行");
    case Command::SaveParameters:
        return tr("数据保存");
    case Command::ReadParameters:
        return tr("数据读取");
    case Command::QueryDone:
        return tr("读是否运行到位");
    case Command::ReadId:
        return tr("读取ID");
    case Command::IoControl:
        return ioFrame(m);
    case Command::Unknown:
        return tr("不是控制台的命令帧");
    // Every command not listed above is phrased as a parameter setting, so a new command of
    // another kind needs its own case.
    default:
        break;
    }
    // A parameter command: its values, each named as the parameter table names it.
    QStringList values;
    for (const MeaningValue &mv : m.values)
        values << parameterValue(mv);
    return tr("设定%1").arg(values.join(tr("、")));
}

QString TraceText::chunk(const ChunkMeaning &m)
{
    QStringList parts;
    if (m.repaired)
        parts << tr("首次接收：开头多余的 FF 已丢弃");
    const auto inputs = [](const RuleMatch &r, const QString &pair, const QString &first,
                           const QString &second) {
        switch (r.status) {
        case InputStatus::NoneActive:
            return tr("%1 状态：均无效").arg(pair);
        case InputStatus::FirstActive:
            return tr("%1 状态：%2 有效").arg(pair, first);
        case InputStatus::SecondActive:
            return tr("%1 状态：%2 有效").arg(pair, second);
        case InputStatus::BothActive:
            return tr("%1 状态：%2、%3 均有效").arg(pair, first, second);
        // Leaves the switch for the return below it, which shows the raw status byte in hex: 0x0A
        // appears as "0A".
        case InputStatus::NotInterpreted:
            break;
        }
        return tr("%1 状态：%2 未解读").arg(pair, hex(QByteArray(1, char(r.statusByte))));
    };
    // One chunk can match several rules; their phrases keep the order of the matches.
    for (const RuleMatch &r : m.matches) {
        switch (r.rule) {
        case ReplyRule::DistanceAcknowledged:
            parts << tr("距离应答");
            break;
        case ReplyRule::InputsIn3In4:
            parts << inputs(r, QStringLiteral("IN3/IN4"), QStringLiteral("IN3"),
                            QStringLiteral("IN4"));
            break;
        case ReplyRule::InputsI1I2:
            parts << inputs(r, QStringLiteral("I1/I2"), QStringLiteral("I1"), QStringLiteral("I2"));
            break;
        case ReplyRule::DeviceId:
            // Relies on the match holding at least one value, since front() is undefined on an
            // empty container.
            parts << parameterValue(r.values.front());
            break;
        case ReplyRule::ParametersSaved:
            parts << tr("保存应答");
            break;
        case ReplyRule::ParameterBlock: {
            // The values in the order the block holds them, as the decoder read them.
            QStringList values;
            for (const MeaningValue &mv : r.values)
                values << parameterValue(mv);
            parts << tr("参数块：%1").arg(values.join(tr("，")));
            break;
        }
        }
    }
    if (m.shortParameterBlock)
        parts << tr("参数块不完整，未解读");
    // The fallback below tests the matches, not the phrases collected so far, so a repaired chunk
    // that matches no rule still gets it after the repair note. A short parameter block suppresses
    // it, having its own phrase.
    if (!m.decoded)
        parts << tr("单个字节，不解码");
    else if (m.matches.empty() && !m.shortParameterBlock)
        // The board answers many commands in layouts that no rule reads: those are answers,
        // not errors. Only a chunk without the reply header is not recognised.
        parts << (m.replyHeader ? tr("应答（不解读）") : tr("未识别（开头不是 FF EF）"));
    return parts.join(tr("；"));
}

QString TraceText::frame(const QByteArray &bytes)
{
    return frame(DescribeFrame(span(bytes)));
}

QString TraceText::chunk(const QByteArray &bytes, bool repaired)
{
    return chunk(DescribeChunk(span(bytes), repaired));
}

// A repaired chunk FF EF 01 comes back as FF FF EF 01.
QByteArray TraceText::onTheLine(const QByteArray &chunk, bool repaired)
{
    // The first-reception repair drops exactly one leading FF.
    return repaired ? QByteArray(1, '\xFF') + chunk : chunk;
}

QString TraceText::hex(const QByteArray &bytes, qsizetype limit)
{
    // Clipping to the array's size keeps first() within its valid range when the limit exceeds it.
    const qsizetype shown = limit < 0 ? bytes.size() : std::min(limit, bytes.size());
    QString text = QString::fromLatin1(bytes.first(shown).toHex(' ').toUpper());
    // Five bytes with a limit of 2 give the first two, then "…（共 5 字节）".
    if (shown < bytes.size())
        text += tr(" …（共 %1 字节）").arg(bytes.size());
    return text;
}

} // namespace pelx
