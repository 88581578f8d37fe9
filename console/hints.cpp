// SPDX-License-Identifier: MIT
#include "hints.h"

#include "commandcodes.h"
#include "fieldconversions.h"
#include "mscomm.h"
#include "portnames.h"
#include "portreason.h"

#include <QCoreApplication>
#include <QStringList>

namespace pelx::hints {

namespace {

// The extraction tool sees only literals, so a text that reaches this function through a pointer
// must be marked for the context "Hints" where it is written. Texts known on the spot call
// translate directly and need no separate mark.
QString tr(const char *text)
{
    return QCoreApplication::translate("Hints", text);
}

// The operator's name of the fields that are no parameter; a parameter's name and range come
// from the parameter table.
const char *otherFieldName(Field f)
{
    // Reached only for a field without a row in the parameter table. A new field of that kind
    // shows as the generic "参数" until it gets its own case here.
    switch (f) {
    case Field::Channel:
        return QT_TRANSLATE_NOOP("Hints", "通道号");
    case Field::IoArgument:
    case Field::IoFunction:
        return QT_TRANSLATE_NOOP("Hints", "输入输出功能号");
    default:
        return QT_TRANSLATE_NOOP("Hints", "参数");
    }
}

} // namespace

QString FieldName(Field f)
{
    // The captions are literals of the table, marked for the context "Hints".
    const ParameterRow *row = RowOf(f);
    // The caption goes on as a plain C string, so each caption in the table must end with a zero
    // byte; a view cut out of a longer literal would be looked up together with the rest of that
    // literal.
    return tr(row ? row->caption.data() : otherFieldName(f));
}

QString FieldRange(Field f)
{
    const ParameterRow *row = RowOf(f);
    // This test must come first, since the ones below read through the row.
    if (!row)
        return QStringLiteral("0～255"); // the channel and the board I/O bytes
    if (!row->member) // the direction: Combo5's two entries
        return QCoreApplication::translate("Hints", "反向 或 正向");
    const QString min = DecimalText(row->min);
    const QString max = DecimalText(row->max);
    // A scale of 1 means whole numbers. Any other scale also names the step, which is its
    // reciprocal: a scale of 10 gives 1.0 / 10 = 0.1. The 1.0 keeps the division in floating
    // point.
    if (row->scale == 1)
        return QCoreApplication::translate("Hints", "%1～%2 的整数").arg(min, max);
    return QCoreApplication::translate("Hints", "%1～%2（按 %3 取整）")
        .arg(min, max, DecimalText(1.0 / row->scale));
}

QString OutOfRange(Field f)
{
    return QCoreApplication::translate("Hints", "%1超出范围（应为 %2），未发送。")
        .arg(FieldName(f), FieldRange(f));
}

QString IdentityCode(std::uint8_t id)
{
    // The Chinese text is also the key of its translation, so changing one character here makes
    // the lookup miss and the text show in Chinese until the translation is updated. An ID other
    // than code::SetId is described as 读取ID, so the caller passes only those two codes.
    return QCoreApplication::translate("Hints", "设备ID号 %1（%2）不能使用：它在命令的第 2 字节是 "
                                                "%3 的代码，线上每块板卡都会执行，未发送。请换一个ID号。")
        .arg(id)
        .arg(HexText(id))
        .arg(id == code::SetId ? QCoreApplication::translate("Hints", "设定ID")
                               : QCoreApplication::translate("Hints", "读取ID"));
}

QString PortNotOpen()
{
    return QCoreApplication::translate("Hints",
                                       "串口未连接，未发送。请先输入串口号并点击“连 接”。");
}

QString WriteFailed(const QString &reason)
{
    // The reason is inserted as given, whereas OpenFailed and PortLost pass theirs through
    // PortReasonText first.
    return QCoreApplication::translate("Hints", "串口写入失败，未发送：%1").arg(reason);
}

QString Connected(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接：%1").arg(device);
}

QString AlreadyOpen(const QString &device)
{
    return QCoreApplication::translate("Hints", "串口 %1 已连接并保持打开，无需再次连接。")
        .arg(device);
}

QString StillOpening(const QString &device)
{
    return QCoreApplication::translate("Hints", "正在打开串口 %1，请稍候。").arg(device);
}

QString RtsNotKeyed(const QString &device)
{
    return QCoreApplication::translate("Hints", "串口 %1 不能切换 RTS，由 RTS 切换方向的 RS-485 "
                                                "转换器不会发出帧；请改用自动切换方向的转换器。")
        .arg(device);
}

QString PortNumberOutOfRange()
{
    // The range is filled in as an argument, so a translation carries the sentence alone and
    // cannot state other limits.
    return QCoreApplication::translate("Hints", "串口号超出范围（应为 %1），未连接。")
        .arg(QStringLiteral("-32768～32767")); // the numbers that ToInt16 reads
}

namespace {

// The ports present now, as the hints list them: "现有端口：ttyS0、ttyUSB0 (CP2102)", or that
// there is none.
QString presentPorts()
{
    // The ports are listed afresh for each hint, so a converter plugged in since the last one
    // appears. Neither result ends with a full stop: the sentences of NoSuchPort and OpenFailed
    // add it.
    const QList<PortListing> ports = AvailablePorts();
    if (ports.isEmpty())
        return QCoreApplication::translate("Hints", "当前没有串口");
    QStringList names;
    // Both parts go in with a single arg call, which does not search inserted text for further
    // places; a "%2" inside a port name stays as it is.
    for (const PortListing &p : ports)
        names << (p.description.isEmpty() ? p.portName
                                          : QStringLiteral("%1 (%2)").arg(p.portName, p.description));
    return QCoreApplication::translate("Hints", "现有端口：%1")
        .arg(names.join(QCoreApplication::translate("Hints", "、")));
}

QString systemReasonText(SystemReason why)
{
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a SystemReason without a text.
    switch (why) {
    case SystemReason::NoSuchFile:
        return QCoreApplication::translate("Hints", "没有这个文件或设备");
    case SystemReason::PermissionDenied:
        return QCoreApplication::translate("Hints", "没有权限");
    case SystemReason::NotPermitted:
        return QCoreApplication::translate("Hints", "不允许这个操作");
    case SystemReason::Busy:
        return QCoreApplication::translate("Hints", "设备正忙（被占用）");
    case SystemReason::InputOutput:
        return QCoreApplication::translate("Hints", "输入/输出错误（设备没有响应或已拔出）");
    case SystemReason::NoSuchDevice:
        return QCoreApplication::translate("Hints", "没有这个设备（或设备已拔出）");
    case SystemReason::NotATerminal:
        return QCoreApplication::translate("Hints", "不是串口设备");
    case SystemReason::TryAgain:
        return QCoreApplication::translate("Hints", "设备暂时不可用，请稍后再试");
    case SystemReason::IsADirectory:
        return QCoreApplication::translate("Hints", "这是一个文件夹");
    case SystemReason::TimedOut:
        return QCoreApplication::translate("Hints", "操作超时");
    case SystemReason::BrokenPipe:
        return QCoreApplication::translate("Hints", "连接已断开（管道破裂）");
    }
    // Reached only by a value with no case above; the caller then gets an empty string.
    return {};
}

} // namespace

QString NoSuchPort(int portNumber, const QString &typed)
{
    // Text of spaces alone counts as nothing typed, and the port number is then ignored. Otherwise
    // the number is quoted back, so "0" yields a message about port 0.
    if (typed.trimmed().isEmpty())
        return QCoreApplication::translate("Hints", "没有输入串口号，未连接。请输入串口号或设备名。%1。")
            .arg(presentPorts());
    return QCoreApplication::translate(
               "Hints", "串口号 %1 不对应任何串口，未连接。请输入 1 或更大的串口号。%2。")
        .arg(portNumber)
        .arg(presentPorts());
}

QString SystemReasonText(const QString &reason)
{
    // Text that is not recognised comes back unchanged, so the operator still sees the system's
    // own words.
    if (const auto system = ReadSystemReason(reason))
        return systemReasonText(*system);
    return reason;
}

// The serial line's reasons that tell what to do (portreason.h) and the system's common ones,
// in the window's language; any other reason (the system's own words) as it is.
QString PortReasonText(const QString &reason)
{
    // The serial line's own reasons are tried first, because they carry details (port, present
    // ports, count) that the texts below fill in. Only what is none of them is compared with the
    // system's common errors.
    const auto why = ReadPortReason(reason);
    if (!why)
        return SystemReasonText(reason);
    switch (why->kind) {
    case PortReason::Kind::InUse:
        return QCoreApplication::translate("Hints", "%1 被其他程序占用").arg(why->port);
    case PortReason::Kind::Missing:
        if (why->present.isEmpty())
            return QCoreApplication::translate("Hints", "%1 不存在；当前没有串口").arg(why->port);
        return QCoreApplication::translate("Hints", "%1 不存在；现有端口：%2")
            .arg(why->port, why->present.join(QCoreApplication::translate("Hints", "、")));
    case PortReason::Kind::EmptyReads:
        return QCoreApplication::translate("Hints", "驱动连续 %1 次读取都没有数据，视为设备已移除")
            .arg(why->count);
    case PortReason::Kind::EmptyWrites:
        return QCoreApplication::translate("Hints", "驱动连续 %1 次写入都未发出数据，视为设备已移除")
            .arg(why->count);
    case PortReason::Kind::HungUp:
        return QCoreApplication::translate("Hints", "设备已挂断：已拔出，或另一端已关闭");
    }
    // A kind without a case above falls back to the untranslated reason instead of an empty
    // message.
    return reason;
}

QString OpenFailed(const OpenFailure &f)
{
    using Kind = OpenFailure::Kind;
    // Each kind but Unexplained returns its whole message from the switch; that one leaves it and
    // is worded from the reason below.
    switch (f.kind) {
    case Kind::Missing: {
        // What was typed may be anything, and as long as the field holds.
        constexpr qsizetype kShownChars = 80;
        // Exactly 80 UTF-16 units are shown whole; with 81, the first 80 are kept and "…" takes
        // the place of the last.
        const QString shown = f.device.size() > kShownChars
                                  ? f.device.first(kShownChars) + QStringLiteral("…")
                                  : f.device;
        // One arg call fills both places, so a "%2" typed as part of the device name is not
        // replaced by the port list.
        return QCoreApplication::translate("Hints", "串口 %1 不存在，未连接。%2。")
            .arg(shown, presentPorts());
    }
    case Kind::NotSerialPort:
        return QCoreApplication::translate("Hints", "%1 不是串口，未连接。").arg(f.device);
    case Kind::NoPermission:
        // Without a group there is none to join, so the text says that only the owner can use the
        // device.
        if (f.group.isEmpty())
            return QCoreApplication::translate("Hints", "没有权限使用 %1：只有它的所有者可以使用。")
                .arg(f.device);
        return QCoreApplication::translate("Hints", "没有权限使用 %1：请把当前用户加入 %2 组（然后"
                                                    "重新登录）。")
            .arg(f.device, f.group);
    case Kind::InUse:
        // A pid of 0 stands for a holder that could not be named, so the text speaks of another
        // program in general.
        if (f.pid == 0)
            return QCoreApplication::translate("Hints", "串口 %1 被其他程序占用，未连接。请先关闭"
                                                        "使用它的程序。")
                .arg(f.device);
        return QCoreApplication::translate("Hints", "串口 %1 被进程 %2（%3）占用，未连接。请先关闭"
                                                    "那个程序。")
            .arg(f.device)
            .arg(f.pid)
            .arg(f.process);
    case Kind::StaleLock:
        // "%2" occurs twice, and arg replaces both, so the lock file's path appears in the
        // explanation and in the command to remove it.
        return QCoreApplication::translate("Hints", "串口 %1 被锁文件 %2 锁住：它属于已经结束的进程 %3，"
                                                    "本程序无权删除它。请删除它（sudo rm %2）后再次"
                                                    "点击“连 接”。")
            .arg(f.device, f.lockFile)
            .arg(f.pid);
    case Kind::LockNotWritten:
        // A limit of 0 bytes is still a limit and is reported as one; a negative value means that
        // no limit explains the failure, and the reason is given instead.
        if (f.sizeLimit >= 0)
            return QCoreApplication::translate("Hints", "无法写入串口 %1 的锁文件，未连接：文件大小"
                                                        "上限（ulimit -f）只有 %2 字节。")
                .arg(f.device)
                .arg(f.sizeLimit);
        return QCoreApplication::translate("Hints", "无法写入串口 %1 的锁文件，未连接：%2")
            .arg(f.device, PortReasonText(f.reason));
    case Kind::Unexplained:
        break;
    }
    // A reason of the line's that names the port and what to do is the whole message.
    if (const auto why = ReadPortReason(f.reason);
        why && (why->kind == PortReason::Kind::InUse || why->kind == PortReason::Kind::Missing))
        return PortReasonText(f.reason);
    // The reasons left here do not name the port as InUse and Missing do, so the device is put in
    // front.
    return QCoreApplication::translate("Hints", "无法打开串口 %1：%2").arg(f.device, PortReasonText(f.reason));
}

QString PortLost(const QString &device, const QString &reason)
{
    // The sentence ends the reason itself: a system's reason that ends with its own full stop
    // ("The device is not connected.") would otherwise end twice.
    QString why = PortReasonText(reason).trimmed();
    // The loop removes a whole run of stops, so "..." disappears entirely, and it ends by itself
    // on an empty string. Trimming comes first because a trailing space or line break would hide
    // the stop from endsWith.
    while (why.endsWith(u'.') || why.endsWith(u'\u3002') || why.endsWith(u'\uff0e'))
        why.chop(1);
    return QCoreApplication::translate("Hints", "串口 %1 已断开：%2。设备恢复后请再次点击“连 接”。")
        .arg(device, why);
}

QString LineStalled(const QString &device, qint64 pending)
{
    return QCoreApplication::translate("Hints", "串口 %1 不收数据：%2 字节未能发出，后面的命令暂不"
                                                "发送。请检查 USB 转换器和线路。")
        .arg(device)
        .arg(pending);
}

QString DoubtfulBlock(const std::vector<BlockDoubt> &doubts)
{
    QStringList values;
    for (const BlockDoubt &d : doubts) {
        // For the device ID, min is no lower bound but the ID the read-back was sent to, and max
        // is not used. A block with ID 5 after a request to 3 reads "设备ID号 5（数据读取发给了 3）".
        if (d.field == Field::DeviceId)
            values << QCoreApplication::translate("Hints", "%1 %2（数据读取发给了 %3）")
                          .arg(FieldName(d.field), DecimalText(d.value), DecimalText(d.min));
        else
            values << QCoreApplication::translate("Hints", "%1 %2（应为 %3～%4）")
                          .arg(FieldName(d.field), DecimalText(d.value), DecimalText(d.min),
                               DecimalText(d.max));
    }
    return QCoreApplication::translate("Hints", "参数块可能有误：%1 不是板卡能保存的值。字段显示的是"
                                                "收到的内容；请再次点击“数据读取”核对。")
        .arg(values.join(QCoreApplication::translate("Hints", "，")));
}

QString ReadBackUnanswered(qint64 waiting, qint64 received)
{
    // More received than waiting means that some bytes were already handled as other answers. With
    // 3 waiting and 11 received, 8 were handled and the text reports 11; with 3 and 3 it goes on
    // to "只收到 3 字节".
    if (received > waiting)
        return QCoreApplication::translate("Hints", "数据读取没有收到完好的参数块（收到 %1 字节，其中没有"
                                                    "参数块）。请检查设备ID号和接线。其后的应答照常显示。")
            .arg(received);
    const QString what =
        waiting == 0 ? QCoreApplication::translate("Hints", "没有收到任何字节")
                     : QCoreApplication::translate("Hints", "只收到 %1 字节").arg(waiting);
    // The seconds come from the constant of MSComm, so the text follows when that wait is changed.
    return QCoreApplication::translate("Hints", "数据读取没有收到参数块（%1 秒内%2）。请检查设备ID号"
                                                "是否与板卡一致。其后的应答照常显示。")
        .arg(MSComm::kThresholdLapseMs / 1000)
        .arg(what);
}

namespace {

// The device as the state line names it: without "/dev/" ("ttyUSB0", "pts/3"), and whole
// elsewhere, since a mapped device's file name alone ("link", "com1") could be any device;
// "COM3" stays.
QString shortDevice(const QString &device)
{
    // 5 is the length of "/dev/", which the test has just confirmed, so sliced stays within the
    // string.
    if (device.startsWith(u"/dev/"))
        return device.sliced(5);
    return device;
}

} // namespace

QString LinkOpening(const QString &device)
{
    return QCoreApplication::translate("Hints", "正在打开 %1…").arg(shortDevice(device));
}

QString LinkConnected(const QString &device, const QString &settings)
{
    return QCoreApplication::translate("Hints", "已连接 %1（%2）").arg(shortDevice(device), settings);
}

QString LinkNoAnswer(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接 %1，板卡没有应答：请检查设备ID号和接线")
        .arg(shortDevice(device));
}

// The short form of LineStalled for the state line; the number of pending bytes is left to that
// hint.
QString LinkStalled(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接 %1，串口不收数据：请检查 USB 转换器")
        .arg(shortDevice(device));
}

QString LinkDoubtfulBlock(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接 %1，参数块可能有误：请再次点击“数据读取”")
        .arg(shortDevice(device));
}

QString LinkClosed(const QString &device)
{
    return QCoreApplication::translate("Hints", "已断开连接 %1：点击“连 接”可再次打开串口")
        .arg(shortDevice(device));
}

QString LinkBack(const QString &device)
{
    return QCoreApplication::translate("Hints", "%1 已重新接入，请点击“连 接”")
        .arg(shortDevice(device));
}

// The reason stands in parentheses here, so a full stop of its own does no harm and is not removed
// as in PortLost.
QString LinkLost(const QString &device, const QString &reason)
{
    // The instruction first: a long reason is what the line cuts short.
    return QCoreApplication::translate("Hints", "已断开，请再次点击“连 接”：%1（%2）")
        .arg(shortDevice(device), PortReasonText(reason));
}

} // namespace pelx::hints
