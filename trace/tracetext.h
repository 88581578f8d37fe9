// SPDX-License-Identifier: MIT
#pragma once

// The trace's words: what a frame or a receive chunk means, phrased for the operator. The
// meaning itself comes from DescribeFrame and DescribeChunk; this only says it. Widget-free.

#include "framemeaning.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace pelx {

class TraceText
{
    Q_DECLARE_TR_FUNCTIONS(TraceText)

public:
    // The command and its values: "运行（设备 1）", "设定运行距离 1600（设备 1）", "读取ID".
    static QString frame(const FrameMeaning &m);
    // The reply rules that matched, joined: "距离应答", "IN3/IN4 状态：IN3 有效", "设备ID号 12",
    // "参数块：…"; when none did, "应答（不解读）" for a chunk with the reply header and
    // "未识别（开头不是 FF EF）" for one without. A repaired first chunk says in front that its
    // stray FF was dropped.
    static QString chunk(const ChunkMeaning &m);

    static QString frame(const QByteArray &bytes);
    static QString chunk(const QByteArray &bytes, bool repaired);
    // The bytes as they came on the line: a repaired chunk with its dropped leading FF again.
    static QByteArray onTheLine(const QByteArray &chunk, bool repaired);

    // Bytes as two-digit upper-case hex separated by blanks ("FF AA 01"); at most `limit`
    // bytes (all when negative), followed by how many there are in all when cut.
    static QString hex(const QByteArray &bytes, qsizetype limit = -1);

private:
    static QString command(const FrameMeaning &m);
    static QString ioFrame(const FrameMeaning &m);
    static QString value(Field f, double v);
    // A parameter's value with its name and unit, as the parameter table gives them: "细分数 8",
    // "运行速度 200 RPM".
    static QString parameterValue(const MeaningValue &v);
};

} // namespace pelx
