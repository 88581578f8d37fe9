// SPDX-License-Identifier: MIT
#pragma once

// What the decoder's value says, as the tests print it in their expected texts: one part per
// matched rule, joined by "; ". Each part is the rule's name; for the input rules the status,
// its byte and the new state of each indicator of the pair; then the values and the threshold:
//   "InputsIn3In4 FirstActive(0f) Shape1=red Shape2=unchanged"
//   "DeviceId DeviceId=12"
//   "ParameterBlock Subdivision=8 StepAngle=1.8 … DeviceId=1 thr=7"
// A parameter block cut short adds "ShortParameterBlock". Header only: a test that includes it
// links pelx_protocol.

#include "decodereply.h"
#include "fieldname.h"

#include <QString>
#include <QStringList>

#include <vector>

// "Field=value" per value, joined by blanks, each value in decimal ("1.8", "16777215").
inline QString ValuesText(const std::vector<pelx::MeaningValue> &values)
{
    QStringList parts;
    for (const pelx::MeaningValue &v : values)
        parts << FieldName(v.field) + u'=' + QString::number(v.value, 'g', 12);
    return parts.join(u' ');
}

inline QString DecodedText(const pelx::DecodedReply &d)
{
    using namespace pelx;
    static const char *const rules[] = {"DistanceAcknowledged", "InputsIn3In4",
                                        "InputsI1I2",           "DeviceId",
                                        "ParametersSaved",      "ParameterBlock"};
    static const char *const statuses[] = {"NoneActive", "FirstActive", "SecondActive",
                                           "BothActive", "NotInterpreted"};
    static const char *const states[] = {"unchanged", "white", "red"};
    QStringList parts;
    for (const RuleMatch &r : d.matches) {
        QString part = QLatin1StringView(rules[static_cast<int>(r.rule)]);
        if (r.rule == ReplyRule::InputsIn3In4 || r.rule == ReplyRule::InputsI1I2) {
            part += u' ' + QLatin1StringView(statuses[static_cast<int>(r.status)]) +
                    QStringLiteral("(%1)").arg(int(r.statusByte), 2, 16, QChar(u'0'));
            for (const IndicatorChange &i : r.indicators)
                part += QStringLiteral(" Shape%1=%2")
                            .arg(static_cast<int>(i.indicator) + 1)
                            .arg(QLatin1StringView(states[static_cast<int>(i.state)]));
        }
        if (!r.values.empty())
            part += u' ' + ValuesText(r.values);
        if (r.rThreshold)
            part += QStringLiteral(" thr=%1").arg(*r.rThreshold);
        parts << part;
    }
    if (d.shortParameterBlock)
        parts << QStringLiteral("ShortParameterBlock");
    return parts.join(u"; ");
}
