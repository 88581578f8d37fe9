// SPDX-License-Identifier: MIT
#include "replymeaning.h"

#include "parameterfile.h"

#include <QStringList>

namespace pelx {

namespace {

// Condenses the decoder's rule matches into one value that can be queried, merged over several
// chunks and put into words. Unset optionals mean that nothing was said about a thing, which is
// kept apart from a reported "not active". The merging, the recognition test and the description
// all rely on that difference.
QString activeText(bool active)
{
    return active ? QStringLiteral("active") : QStringLiteral("not active");
}

// The input an indicator shows.
std::optional<bool> ReplyMeaning::*inputOf(Indicator indicator)
{
    switch (indicator) {
    case Indicator::In3:
        return &ReplyMeaning::in3;
    case Indicator::In4:
        return &ReplyMeaning::in4;
    case Indicator::I2:
        return &ReplyMeaning::i2;
    case Indicator::I1:
        return &ReplyMeaning::i1;
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return &ReplyMeaning::in3;
}

// Values are paired with keys by field, not by position. A value whose field belongs to no key is
// dropped, a key without a value keeps its default, and of two values for one field the later
// wins.
ParameterValues blockValues(const std::vector<MeaningValue> &values)
{
    ParameterValues block;
    for (const MeaningValue &v : values) {
        for (const ParameterKey key : AllParameterKeys()) {
            if (FieldOf(key) == v.field)
                SetValue(block, key, v.value);
        }
    }
    return block;
}

} // namespace

bool ReplyMeaning::recognised() const
{
    // The optionals are tested for presence, so an input reported as not active counts as
    // recognised.
    return distanceAcknowledged || saveAcknowledged || in3 || in4 || i1 || i2 || reportedId ||
           parameters;
}

void ReplyMeaning::merge(const ReplyMeaning &later)
{
    // The two acknowledgements only accumulate: a later chunk without one does not clear it.
    distanceAcknowledged = distanceAcknowledged || later.distanceAcknowledged;
    saveAcknowledged = saveAcknowledged || later.saveAcknowledged;
    for (auto [mine, theirs] : {std::pair{&in3, &later.in3}, std::pair{&in4, &later.in4},
                                std::pair{&i1, &later.i1}, std::pair{&i2, &later.i2}}) {
        // This asks whether the later optional is set, not whether it holds true. IN3 active
        // followed by IN3 not active therefore ends as not active, while a chunk silent on IN3
        // changes nothing.
        if (*theirs)
            *mine = *theirs;
    }
    if (later.reportedId)
        reportedId = later.reportedId;
    if (later.parameters)
        parameters = later.parameters;
}

ReplyMeaning MeaningOf(const DecodedReply &reply)
{
    ReplyMeaning meaning;
    for (const RuleMatch &match : reply.matches) {
        switch (match.rule) {
        case ReplyRule::DistanceAcknowledged:
            meaning.distanceAcknowledged = true;
            break;
        case ReplyRule::ParametersSaved:
            meaning.saveAcknowledged = true;
            break;
        case ReplyRule::InputsIn3In4:
        case ReplyRule::InputsI1I2:
            for (const IndicatorChange &change : match.indicators) {
                // Unchanged leaves the member unset: with IN3 Active and IN4 Unchanged, in3
                // becomes true, in4 stays empty and the description reads "IN3 active".
                if (change.state != IndicatorState::Unchanged)
                    meaning.*inputOf(change.indicator) = change.state == IndicatorState::Active;
            }
            break;
        case ReplyRule::DeviceId:
            // Without a value there is nothing to read, and front() on an empty list would be
            // undefined behaviour.
            if (!match.values.empty())
                meaning.reportedId = static_cast<int>(match.values.front().value);
            break;
        case ReplyRule::ParameterBlock:
            meaning.parameters = blockValues(match.values);
            // A block carries the ID as well, so code that wants a plain ID reply must also check
            // that parameters is unset.
            meaning.reportedId = static_cast<int>(meaning.parameters->deviceId);
            break;
        }
    }
    return meaning;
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
    // Tested before reportedId because a block sets both; the separate ID text is only for an
    // answer without a block.
    if (m.parameters) {
        QStringList items;
        for (const ParameterKey key : AllParameterKeys())
            items << KeyName(key) + u' ' + ValueText(*m.parameters, key);
        parts << QStringLiteral("parameter block: ") + items.join(QStringLiteral(", "));
    } else if (m.reportedId) {
        parts << QStringLiteral("board ID %1").arg(*m.reportedId);
    }
    if (parts.isEmpty())
        return QStringLiteral("not interpreted");
    return parts.join(QStringLiteral("; "));
}

} // namespace pelx
