// SPDX-License-Identifier: MIT
#pragma once

// A ReplyEffects that records every change the decoder asks for, in order, as one short line
// each: "ack Command8", "ind Shape1 red" (or white), "text Distance 1600", "dir 1", "thr 7".
// Header only: a test that includes it links pelx_protocol.

#include "decodereply.h"
#include "fieldname.h"

#include <QString>
#include <QStringList>

class RecordingEffects : public pelx::ReplyEffects
{
public:
    QStringList calls;

    void acknowledge(pelx::Acknowledgement button) override
    {
        calls << (button == pelx::Acknowledgement::Distance ? QStringLiteral("ack Command8")
                                                      : QStringLiteral("ack Command34"));
    }
    void setIndicator(pelx::Indicator indicator, bool active) override
    {
        calls << QStringLiteral("ind Shape%1 %2")
                     .arg(static_cast<int>(indicator) + 1)
                     .arg(active ? QStringLiteral("red") : QStringLiteral("white"));
    }
    void setFieldText(pelx::Field field, const QString &text) override
    {
        calls << QStringLiteral("text %1 %2").arg(FieldName(field), text);
    }
    void setDirectionEntry(int entry) override { calls << QStringLiteral("dir %1").arg(entry); }
    void setRThreshold(int bytes) override { calls << QStringLiteral("thr %1").arg(bytes); }
};
