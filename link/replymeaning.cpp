// SPDX-License-Identifier: MIT
#include "replymeaning.h"

#include "fieldconversions.h"

#include <QStringList>

namespace pelx {

namespace {

// Collects the decoder's changes instead of applying them to a window.
class Collector final : public ReplyEffects
{
public:
    ReplyMeaning meaning;

    void setAckGreen(AckButton button) override
    {
        (button == AckButton::Command8 ? meaning.distanceAcknowledged : meaning.saveAcknowledged) =
            true;
    }
    void setIndicator(Indicator indicator, bool active) override
    {
        switch (indicator) {
        case Indicator::Shape1:
            meaning.in3 = active;
            return;
        case Indicator::Shape2:
            meaning.in4 = active;
            return;
        case Indicator::Shape3:
            meaning.i2 = active;
            return;
        case Indicator::Shape4:
            meaning.i1 = active;
            return;
        }
    }
    void setFieldText(Field field, const QString &text) override { meaning.fields[field] = text; }
    void setDirectionEntry(int entry) override { meaning.directionEntry = entry; }
    // The decoder lowers the threshold only once a whole parameter block has been applied.
    void setRThreshold(int) override { meaning.parameterBlock = true; }
};

QString activeText(bool active)
{
    return active ? QStringLiteral("active") : QStringLiteral("not active");
}

} // namespace

bool ReplyMeaning::recognised() const
{
    return distanceAcknowledged || saveAcknowledged || in3 || in4 || i1 || i2 ||
           !fields.isEmpty() || parameterBlock;
}

std::optional<int> ReplyMeaning::reportedId() const
{
    const auto it = fields.constFind(Field::DeviceId);
    if (it == fields.constEnd())
        return std::nullopt;
    return static_cast<int>(ParseNumber(*it));
}

std::optional<ParameterValues> ReplyMeaning::parameters() const
{
    if (!parameterBlock)
        return std::nullopt;
    ParameterValues values;
    for (const ParameterKey key : AllParameterKeys()) {
        if (key == ParameterKey::Direction) {
            values.forward = directionEntry.value_or(1) != 0;
            continue;
        }
        SetValue(values, key, ParseNumber(fields.value(FieldOf(key))));
    }
    return values;
}

void ReplyMeaning::merge(const ReplyMeaning &later)
{
    distanceAcknowledged = distanceAcknowledged || later.distanceAcknowledged;
    saveAcknowledged = saveAcknowledged || later.saveAcknowledged;
    for (auto [mine, theirs] : {std::pair{&in3, &later.in3}, std::pair{&in4, &later.in4},
                                std::pair{&i1, &later.i1}, std::pair{&i2, &later.i2}}) {
        if (*theirs)
            *mine = *theirs;
    }
    for (auto it = later.fields.constBegin(); it != later.fields.constEnd(); ++it)
        fields[it.key()] = it.value();
    if (later.directionEntry)
        directionEntry = later.directionEntry;
    parameterBlock = parameterBlock || later.parameterBlock;
}

ReplyMeaning MeaningOf(std::span<const std::uint8_t> chunk)
{
    Collector collector;
    DecodeReply(chunk, collector);
    return collector.meaning;
}

QString ValueText(const ParameterValues &values, ParameterKey key)
{
    if (key == ParameterKey::Direction)
        return values.forward ? QStringLiteral("forward") : QStringLiteral("reverse");
    return DecimalText(Value(values, key));
}

QString DescribeMeaning(const ReplyMeaning &m)
{
    QStringList parts;
    if (m.distanceAcknowledged)
        parts << QStringLiteral("distance acknowledged");
    if (m.in3 || m.in4) {
        QStringList inputs;
        if (m.in3)
            inputs << QStringLiteral("IN3 ") + activeText(*m.in3);
        if (m.in4)
            inputs << QStringLiteral("IN4 ") + activeText(*m.in4);
        parts << inputs.join(QStringLiteral(", "));
    }
    if (m.i1 || m.i2) {
        QStringList inputs;
        if (m.i1)
            inputs << QStringLiteral("I1 ") + activeText(*m.i1);
        if (m.i2)
            inputs << QStringLiteral("I2 ") + activeText(*m.i2);
        parts << inputs.join(QStringLiteral(", "));
    }
    if (m.saveAcknowledged)
        parts << QStringLiteral("parameters saved");
    if (const auto values = m.parameters()) {
        QStringList items;
        for (const ParameterKey key : AllParameterKeys())
            items << KeyName(key) + u' ' + ValueText(*values, key);
        parts << QStringLiteral("parameter block: ") + items.join(QStringLiteral(", "));
    } else if (const auto id = m.reportedId()) {
        parts << QStringLiteral("board ID %1").arg(*id);
    }
    if (parts.isEmpty())
        return QStringLiteral("not interpreted");
    return parts.join(QStringLiteral("; "));
}

} // namespace pelx
