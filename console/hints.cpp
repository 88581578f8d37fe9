// SPDX-License-Identifier: MIT
#include "hints.h"

#include "fieldconversions.h"
#include "mscomm.h"
#include "portreason.h"

#include <QCoreApplication>

namespace pelx::hints {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Hints", text);
}

// The operator's name of the fields that are no parameter; a parameter's name and range come
// from the parameter table.
const char *otherFieldName(Field f)
{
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
    return tr(row ? row->caption.data() : otherFieldName(f));
}

QString FieldRange(Field f)
{
    const ParameterRow *row = RowOf(f);
    if (!row)
        return QStringLiteral("0～255"); // the channel and the board I/O bytes
    if (!row->member) // the direction: Combo5's two entries
        return QCoreApplication::translate("Hints", "反向 或 正向");
    const QString min = DecimalText(row->min);
    const QString max = DecimalText(row->max);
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

QString PortNotOpen()
{
    return QCoreApplication::translate("Hints",
                                       "串口未连接，未发送。请先输入串口号并点击“连 接”。");
}

QString WriteFailed(const QString &reason)
{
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

QString PortNumberOutOfRange()
{
    return QCoreApplication::translate("Hints", "串口号超出范围（应为 %1），未连接。")
        .arg(QStringLiteral("-32768～32767")); // the numbers that ToInt16 reads
}

QString NoSuchPort(int portNumber)
{
    return QCoreApplication::translate(
               "Hints", "串口号 %1 不对应任何串口，未连接。请输入 1 或更大的串口号。")
        .arg(portNumber);
}

// The serial line's reasons that tell what to do (portreason.h), in the window's language; any
// other reason (the system's own words) as it is.
QString PortReasonText(const QString &reason)
{
    const auto why = ReadPortReason(reason);
    if (!why)
        return reason;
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
    return reason;
}

QString OpenFailed(const QString &device, const QString &reason)
{
    // A reason that names the port and what to do is the whole message.
    if (const auto why = ReadPortReason(reason);
        why && (why->kind == PortReason::Kind::InUse || why->kind == PortReason::Kind::Missing))
        return PortReasonText(reason);
    return QCoreApplication::translate("Hints", "无法打开串口 %1：%2").arg(device, reason);
}

QString PortLost(const QString &device, const QString &reason)
{
    // The sentence ends the reason itself: a system's reason that ends with its own full stop
    // ("The device is not connected.") would otherwise end twice.
    QString why = PortReasonText(reason).trimmed();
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

QString ReadBackUnanswered(qint64 waiting, qint64 received)
{
    if (received > waiting)
        return QCoreApplication::translate("Hints", "数据读取没有收到完好的参数块（收到 %1 字节，其中没有"
                                                    "参数块）。请检查设备ID号和接线。其后的应答照常显示。")
            .arg(received);
    const QString what =
        waiting == 0 ? QCoreApplication::translate("Hints", "没有收到任何字节")
                     : QCoreApplication::translate("Hints", "只收到 %1 字节").arg(waiting);
    return QCoreApplication::translate("Hints", "数据读取没有收到参数块（%1 秒内%2）。请检查设备ID号"
                                                "是否与板卡一致。其后的应答照常显示。")
        .arg(MSComm::kThresholdLapseMs / 1000)
        .arg(what);
}

namespace {

// The device as the state line names it: without "/dev/" ("ttyUSB0", "pts/3"), and by its file
// name when it lies elsewhere (a link such as the virtual board's ".../com1"); "COM3" stays.
// The connect button's tooltip keeps the whole path.
QString shortDevice(const QString &device)
{
    if (device.startsWith(u"/dev/"))
        return device.sliced(5);
    if (device.startsWith(u'/'))
        return device.sliced(device.lastIndexOf(u'/') + 1);
    return device;
}

} // namespace

QString LinkConnected(const QString &device, const QString &settings)
{
    return QCoreApplication::translate("Hints", "已连接 %1（%2）").arg(shortDevice(device), settings);
}

QString LinkNoAnswer(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接 %1，板卡没有应答：请检查设备ID号和接线")
        .arg(shortDevice(device));
}

QString LinkStalled(const QString &device)
{
    return QCoreApplication::translate("Hints", "已连接 %1，串口不收数据：请检查 USB 转换器")
        .arg(shortDevice(device));
}

QString LinkLost(const QString &device, const QString &reason)
{
    // The instruction first: a long reason is what the line cuts short.
    return QCoreApplication::translate("Hints", "已断开，请再次点击“连 接”：%1（%2）")
        .arg(shortDevice(device), reason);
}

} // namespace pelx::hints
