// SPDX-License-Identifier: MIT
#include "parameterfile.h"

#include "commandhandlers.h"
#include "fieldconversions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace pelx {

namespace {

const QString kFormat = QStringLiteral("pelx-parameters");
const QString kForwardText = QStringLiteral("forward");
const QString kReverseText = QStringLiteral("reverse");

struct KeyInfo
{
    ParameterKey key;
    const char *name;
    double ParameterValues::*member; // null for the direction
    Field field;
};

constexpr KeyInfo kKeys[] = {
    {ParameterKey::Subdivision, "subdivision", &ParameterValues::subdivision, Field::Subdivision},
    {ParameterKey::StepAngle, "step_angle", &ParameterValues::stepAngle, Field::StepAngle},
    {ParameterKey::Distance, "distance", &ParameterValues::distance, Field::Distance},
    {ParameterKey::Direction, "direction", nullptr, Field::Direction},
    {ParameterKey::StartFrequency, "start_frequency", &ParameterValues::startFrequency,
     Field::StartFrequency},
    {ParameterKey::Ramp, "ramp", &ParameterValues::ramp, Field::Ramp},
    {ParameterKey::Speed, "speed", &ParameterValues::speed, Field::Speed},
    {ParameterKey::Homing, "homing", &ParameterValues::homing, Field::Homing},
    {ParameterKey::RunMode, "run_mode", &ParameterValues::runMode, Field::RunMode},
    {ParameterKey::StopMode, "stop_mode", &ParameterValues::stopMode, Field::StopMode},
    {ParameterKey::TriggerMode, "trigger_mode", &ParameterValues::triggerMode, Field::TriggerMode},
    {ParameterKey::DeviceId, "id", &ParameterValues::deviceId, Field::DeviceId},
};

const KeyInfo &info(ParameterKey key)
{
    const auto i = static_cast<std::size_t>(key);
    Q_ASSERT(i < std::size(kKeys) && kKeys[i].key == key);
    return kKeys[i];
}

ParameterFileError error(ParameterFileError::Kind kind, QString key = {}, QString detail = {})
{
    return {kind, std::move(key), 0, std::move(detail)};
}

// The values as the window's fields would hold them, so that the buttons' own conversions
// judge them.
QString text(double value)
{
    return DecimalText(value);
}

} // namespace

const std::array<ParameterKey, 12> &AllParameterKeys()
{
    static const std::array<ParameterKey, 12> keys = [] {
        std::array<ParameterKey, 12> k{};
        for (std::size_t i = 0; i < k.size(); ++i)
            k[i] = kKeys[i].key;
        return k;
    }();
    return keys;
}

QString KeyName(ParameterKey key)
{
    return QString::fromLatin1(info(key).name);
}

std::optional<ParameterKey> KeyFromName(QStringView name)
{
    for (const KeyInfo &k : kKeys) {
        if (name == QLatin1StringView(k.name))
            return k.key;
    }
    return std::nullopt;
}

double Value(const ParameterValues &values, ParameterKey key)
{
    const KeyInfo &k = info(key);
    return k.member ? values.*k.member : (values.forward ? 1.0 : 0.0);
}

void SetValue(ParameterValues &values, ParameterKey key, double value)
{
    const KeyInfo &k = info(key);
    if (k.member)
        values.*k.member = value;
    else
        values.forward = value != 0;
}

Field FieldOf(ParameterKey key)
{
    return info(key).field;
}

std::optional<ParameterKey> FirstOutOfRange(const ParameterValues &v)
{
    // A line that takes every frame and sends none: the handlers then refuse exactly what the
    // buttons would refuse, with the same conversions, and nothing is duplicated here.
    Module1 dry({
        .output = [](const Frame &) -> std::optional<Refusal> { return std::nullopt; },
        .deviceIdText = [] { return QStringLiteral("1"); },
        .runPendingEvents = [] {},
    });
    const auto refusedField = [](const SendResult &r) -> std::optional<Field> {
        if (r.sent())
            return std::nullopt;
        return r.refusal->field();
    };

    std::optional<Field> refused;
    const auto check = [&](const SendResult &r) {
        if (!refused)
            refused = refusedField(r);
    };
    check(Command16Click(dry, text(v.subdivision), text(v.stepAngle)));
    check(Command8Click(dry, text(v.distance)));
    // Command26 compares the direction text with the reverse entry; any two distinct texts do.
    check(Command26Click(dry, v.forward ? QStringLiteral("1") : QStringLiteral("0"),
                         QStringLiteral("0"), text(v.startFrequency)));
    check(Command15Click(dry, text(v.speed), text(v.ramp)));
    check(ModeClick(dry, ModeSetting::Homing, text(v.homing)));
    check(ModeClick(dry, ModeSetting::RunMode, text(v.runMode)));
    check(ModeClick(dry, ModeSetting::StopMode, text(v.stopMode)));
    check(ModeClick(dry, ModeSetting::TriggerMode, text(v.triggerMode)));
    if (!refused && !ToByte(ParseNumber(text(v.deviceId))))
        refused = Field::DeviceId;
    if (!refused)
        return std::nullopt;

    // The handlers above run in the order of the file's keys, so this is the first bad key.
    for (const KeyInfo &k : kKeys) {
        if (k.field == *refused)
            return k.key;
    }
    Q_ASSERT(false);
    return std::nullopt;
}

QString Describe(const ParameterFileError &e)
{
    using Kind = ParameterFileError::Kind;
    switch (e.kind) {
    case Kind::TooLarge:
        return QStringLiteral("not a parameter file: larger than %1 bytes")
            .arg(kMaxParameterFileBytes);
    case Kind::NotJson:
        return QStringLiteral("not a parameter file: not JSON (%1)").arg(e.detail);
    case Kind::NotParameterFile:
        return QStringLiteral("not a parameter file: no \"format\": \"%1\"").arg(kFormat);
    case Kind::OtherVersion:
        return QStringLiteral("parameter file of format version %1; this program reads version %2")
            .arg(e.version)
            .arg(kParameterFileVersion);
    case Kind::MissingKey:
        return QStringLiteral("parameter \"%1\" is missing").arg(e.key);
    case Kind::UnknownKey:
        return QStringLiteral("unknown parameter \"%1\"").arg(e.key);
    case Kind::WrongType:
        return QStringLiteral("parameter \"%1\" must be %2").arg(e.key, e.detail);
    case Kind::OutOfRange:
        return QStringLiteral("parameter \"%1\" is out of range: %2").arg(e.key, e.detail);
    }
    return QStringLiteral("not a parameter file");
}

std::variant<ParameterFile, ParameterFileError> ParseParameterFile(QByteArrayView bytes)
{
    using Kind = ParameterFileError::Kind;
    if (bytes.size() > kMaxParameterFileBytes)
        return error(Kind::TooLarge);

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(
            Kind::NotJson, {},
            QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return error(Kind::NotJson, {}, QStringLiteral("the document is not an object"));
    const QJsonObject root = doc.object();
    if (root.value(u"format").toString() != kFormat)
        return error(Kind::NotParameterFile);
    const QJsonValue version = root.value(u"version");
    if (!version.isDouble() || version.toDouble() != kParameterFileVersion) {
        ParameterFileError e = error(Kind::OtherVersion);
        e.version = version.isDouble() ? version.toInt(-1) : -1;
        return e;
    }

    const QJsonValue parametersValue = root.value(u"parameters");
    if (!parametersValue.isObject())
        return error(Kind::MissingKey, QStringLiteral("parameters"));
    const QJsonObject parameters = parametersValue.toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!KeyFromName(it.key()))
            return error(Kind::UnknownKey, it.key());
    }

    ParameterFile file;
    for (const KeyInfo &k : kKeys) {
        const QString name = QString::fromLatin1(k.name);
        const QJsonValue value = parameters.value(name);
        if (value.isUndefined())
            return error(Kind::MissingKey, name);
        if (!k.member) {
            const QString direction = value.toString();
            if (!value.isString() || (direction != kForwardText && direction != kReverseText))
                return error(Kind::WrongType, name,
                             QStringLiteral("\"%1\" or \"%2\"").arg(kForwardText, kReverseText));
            file.values.forward = direction == kForwardText;
        } else {
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                return error(Kind::WrongType, name, QStringLiteral("a number"));
            file.values.*k.member = value.toDouble();
        }
    }
    if (const auto bad = FirstOutOfRange(file.values)) {
        return error(
            Kind::OutOfRange, KeyName(*bad),
            QStringLiteral("%1 cannot be sent").arg(DecimalText(Value(file.values, *bad))));
    }

    const QJsonObject source = root.value(u"source").toObject();
    file.source.program = source.value(u"program").toString();
    file.source.port = source.value(u"port").toString();
    if (source.value(u"id").isDouble())
        file.source.id = source.value(u"id").toInt();
    file.source.created =
        QDateTime::fromString(root.value(u"created").toString(), Qt::ISODateWithMs);
    return file;
}

QByteArray SerializeParameterFile(const ParameterFile &file)
{
    QJsonObject parameters;
    for (const KeyInfo &k : kKeys) {
        const QString name = QString::fromLatin1(k.name);
        if (k.member)
            parameters.insert(name, file.values.*k.member);
        else
            parameters.insert(name, file.values.forward ? kForwardText : kReverseText);
    }
    QJsonObject source;
    if (!file.source.program.isEmpty())
        source.insert(u"program", file.source.program);
    if (!file.source.port.isEmpty())
        source.insert(u"port", file.source.port);
    if (file.source.id)
        source.insert(u"id", *file.source.id);

    const QDateTime created =
        file.source.created.isValid() ? file.source.created : QDateTime::currentDateTimeUtc();
    QJsonObject root;
    root.insert(u"format", kFormat);
    root.insert(u"version", kParameterFileVersion);
    root.insert(u"created", created.toUTC().toString(Qt::ISODateWithMs));
    if (!source.isEmpty())
        root.insert(u"source", source);
    root.insert(u"parameters", parameters);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace pelx
