// SPDX-License-Identifier: MIT
#include "parameterfile.h"

#include "fieldconversions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace pelx {

namespace {

// These three strings are part of the file format, shared by the parser and the serializer.
// Changing one makes files already saved unreadable.
const QString kFormat = QStringLiteral("pelx-parameters");
const QString kForwardText = QStringLiteral("forward");
const QString kReverseText = QStringLiteral("reverse");

// The version stays 0 here; the one error that reports a version sets it afterwards.
ParameterFileError error(ParameterFileError::Kind kind, QString key = {}, QString detail = {})
{
    return {kind, std::move(key), 0, std::move(detail)};
}

} // namespace

QString ValueText(const ParameterValues &values, ParameterKey key)
{
    // The direction is a bool in the values, and Value would turn it into 1 or 0, so it is given
    // its word before the numeric path.
    if (key == ParameterKey::Direction)
        return values.forward ? kForwardText : kReverseText;
    return DecimalText(Value(values, key));
}

std::optional<ParameterKey> FirstOutOfRange(const ParameterValues &v)
{
    // Each row's command refuses its own keys in file order (MotorSetup the subdivision before
    // the step angle, SetSpeed the ramp before the speed), and the rows before it have passed,
    // so the first refusal met names the first bad key.
    for (const ParameterRow &row : kParameterTable) {
        // Nothing reaches a board: ParameterFrame builds the command in a Module1 of its own whose
        // output only keeps the frame.
        const auto frame = ParameterFrame(row.command, v);
        if (const Field *refused = std::get_if<Field>(&frame)) {
            // The refusal names a Field, which RowOf turns back into the file's key. A speed of
            // 40000 has high byte 156, above 127, so SetSpeed refuses with Field::Speed and the
            // speed key is returned.
            const ParameterRow *bad = RowOf(*refused);
            Q_ASSERT(bad);
            return bad->key;
        }
    }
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
        // The two-argument arg() fills both places in one pass, so a percent sign and digit inside
        // the key is not taken for a place marker.
        return QStringLiteral("parameter \"%1\" must be %2").arg(e.key, e.detail);
    case Kind::OutOfRange:
        return QStringLiteral("parameter \"%1\" is out of range: %2").arg(e.key, e.detail);
    }
    // The switch has no default, so a compiler can warn when a new Kind is left out. This line
    // serves only a value outside the enum.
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
    // An array is valid JSON too, but it has no named members to read.
    if (!doc.isObject())
        return error(Kind::NotJson, {}, QStringLiteral("the document is not an object"));
    const QJsonObject root = doc.object();
    // toString gives a null string for a missing or non-string value, so both end in the same
    // refusal as a different format name.
    if (root.value(u"format").toString() != kFormat)
        return error(Kind::NotParameterFile);
    const QJsonValue version = root.value(u"version");
    // Compared as a double, so version 1.5 is refused rather than cut down to 1.
    if (!version.isDouble() || version.toDouble() != kParameterFileVersion) {
        ParameterFileError e = error(Kind::OtherVersion);
        // -1 stands for a version that is missing, not a number or not a whole int.
        e.version = version.isDouble() ? version.toInt(-1) : -1;
        return e;
    }

    const QJsonValue parametersValue = root.value(u"parameters");
    if (!parametersValue.isObject())
        return error(Kind::MissingKey, QStringLiteral("parameters"));
    const QJsonObject parameters = parametersValue.toObject();
    // Unknown names are looked for before missing ones, so a misspelt "sped" is reported as itself
    // and not as a missing "speed". Extra names outside "parameters" are not checked.
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!KeyFromName(it.key()))
            return error(Kind::UnknownKey, it.key());
    }

    ParameterFile file;
    // Going through the table rather than the object makes the first missing or mistyped key in
    // table order the one reported.
    for (const ParameterRow &row : kParameterTable) {
        const QString name = KeyName(row.key);
        const QJsonValue value = parameters.value(name);
        if (value.isUndefined())
            return error(Kind::MissingKey, name);
        // A row without a member pointer is the direction, the one parameter stored as a bool and
        // written as text.
        if (!row.member) {
            const QString direction = value.toString();
            if (!value.isString() || (direction != kForwardText && direction != kReverseText))
                return error(Kind::WrongType, name,
                             QStringLiteral("\"%1\" or \"%2\"").arg(kForwardText, kReverseText));
            file.values.forward = direction == kForwardText;
        } else {
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                return error(Kind::WrongType, name, QStringLiteral("a number"));
            file.values.*row.member = value.toDouble();
        }
    }
    // The range check waits until the loop has filled every value, because commands such as
    // MotorSetup take several at once.
    if (const auto bad = FirstOutOfRange(file.values)) {
        return error(
            Kind::OutOfRange, KeyName(*bad),
            QStringLiteral("%1 cannot be sent").arg(DecimalText(Value(file.values, *bad))));
    }

    // From here on nothing refuses the file. A missing or non-object "source" gives an empty
    // object, and its fields then stay empty.
    const QJsonObject source = root.value(u"source").toObject();
    file.source.program = source.value(u"program").toString();
    file.source.port = source.value(u"port").toString();
    // Tested first so that a missing ID stays empty instead of becoming 0. It tells which board
    // the file came from; the ID to be set is the one in "parameters".
    if (source.value(u"id").isDouble())
        file.source.id = source.value(u"id").toInt();
    // "created" stands at the top level of the file but is kept with the source. Text that is not
    // an ISO date gives an invalid QDateTime, not an error.
    file.source.created =
        QDateTime::fromString(root.value(u"created").toString(), Qt::ISODateWithMs);
    return file;
}

QByteArray SerializeParameterFile(const ParameterFile &file)
{
    QJsonObject parameters;
    for (const ParameterRow &row : kParameterTable) {
        const QString name = KeyName(row.key);
        // Numbers are inserted as JSON numbers and the direction as its word, which are the types
        // the parser insists on.
        if (row.member)
            parameters.insert(name, file.values.*row.member);
        else
            parameters.insert(name, ValueText(file.values, row.key));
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
    // Converted to UTC so that the text ends in Z whatever zone the time was in: 16:30 in a zone
    // eight hours ahead is written as 08:30.
    root.insert(u"created", created.toUTC().toString(Qt::ISODateWithMs));
    if (!source.isEmpty())
        root.insert(u"source", source);
    root.insert(u"parameters", parameters);
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not set the order
    // in the file.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace pelx
