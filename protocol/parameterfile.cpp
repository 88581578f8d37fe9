// SPDX-License-Identifier: MIT
#include "parameterfile.h"

#include "fieldconversions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QSet>

#include <cmath>

namespace pelx {

namespace {

// The reader, the writer and the message for NotParameterFile all take the format name from here,
// so they agree on it.
const QString kFormat = QStringLiteral("pelx-parameters");
const QString kForwardText = QStringLiteral("forward");
const QString kReverseText = QStringLiteral("reverse");

// Fills only kind, key and detail. The version stays 0 and the offset keeps its default of -1,
// which Describe reads as "JSON, but not an object"; a caller that knows the real offset or
// version sets it afterwards.
ParameterFileError error(ParameterFileError::Kind kind, QString key = {}, QString detail = {})
{
    return {kind, std::move(key), 0, std::move(detail)};
}

// The first key that appears twice in one object of `json` (which parsed as JSON), or empty.
// Qt's reader keeps the last of them silently.
std::optional<QString> repeatedKey(const QByteArray &json)
{
    // One open object or array. The innermost is last in the list, and only its flags decide
    // whether a string is a key.
    struct Level
    {
        bool object;
        bool expectKey;
        QSet<QByteArray> keys;
    };
    QList<Level> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype start = i + 1;
            // Skips the whole string, so braces and commas inside it are not taken for structure.
            // A backslash takes the next character with it, so \" does not end the string. The
            // loop stops on the closing quote and the outer ++i steps past it.
            for (++i; i < json.size() && json[i] != '"'; ++i)
                if (json[i] == '\\')
                    ++i;
            // In {"a":"b","a":1} the first "a" is stored and expectKey turned off, so "b" passes
            // as a value; the comma turns it on again and the second "a" is found in the set.
            if (!levels.isEmpty() && levels.last().object && levels.last().expectKey) {
                const QByteArray key = json.mid(start, i - start);
                if (levels.last().keys.contains(key))
                    return QString::fromUtf8(key);
                levels.last().keys.insert(key);
                levels.last().expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            // An array starts with expectKey false, and its commas never set it, so strings
            // directly in an array are not taken for keys.
            levels.append({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.isEmpty()) {
            // The keys seen go with their object, so "id" may stand once in "source" and once in
            // "parameters" without counting as a repeat.
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty() && levels.last().object) {
            levels.last().expectKey = true;
        }
    }
    return std::nullopt;
}

// A JSON value as the file writes it: "1" for the text 1, 1.5 for the number.
QString jsonText(const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object at its top, so the value is wrapped in an array
    // and the two brackets are cut off again: ["1"] becomes "1". Compact output adds no spaces or
    // line feed that would upset the cut.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

QString ValueText(const ParameterValues &values, ParameterKey key)
{
    // Value would give 1 or 0 for the direction, so the word has to be chosen before the numeric
    // path.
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
        // Builds the frame without sending it; the variant holds a Field instead of a Frame when
        // the command refused. A command shared by two rows is simply built twice.
        const auto frame = ParameterFrame(row.command, v);
        if (const Field *refused = std::get_if<Field>(&frame)) {
            // RowOf gives null for a field that is no parameter, so a refusal met here must name
            // one before bad is read.
            const ParameterRow *bad = RowOf(*refused);
            Q_ASSERT(bad);
            return bad->key;
        }
    }
    return std::nullopt;
}

std::optional<ParameterFileError> ValuesProblem(const ParameterValues &values)
{
    using Kind = ParameterFileError::Kind;
    // The whole table is searched for fractions before any range is checked, so with subdivision
    // 99999 and speed 1.5 it is the speed that is reported. The range check alone would not do:
    // Accepts rounds a subdivision of 8.5 to 8 and takes it.
    for (const ParameterRow &row : kParameterTable) {
        if (!row.member || row.scale != 1)
            continue; // the direction is a word; the step angle travels in hundredths
        const double value = values.*row.member;
        if (value != std::floor(value))
            return error(Kind::NotWholeNumber, KeyName(row.key), DecimalText(value));
    }
    // Asked before the range check, so that 189 and 190 get their own message. Both lie inside the
    // row's 0 to 255.
    if (IsIdentityCode(values.deviceId))
        return error(Kind::IdentityId, KeyName(ParameterKey::DeviceId),
                     DecimalText(values.deviceId));
    if (const auto bad = FirstOutOfRange(values))
        return error(Kind::OutOfRange, KeyName(*bad),
                     QStringLiteral("%1 cannot be sent").arg(DecimalText(Value(values, *bad))));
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
        // A negative offset means the parser itself had no complaint, so there is no parser text
        // or position to show.
        if (e.offset < 0)
            return QStringLiteral("not a parameter file: not JSON (the document is not an object)");
        return QStringLiteral("not a parameter file: not JSON (%1 at offset %2)")
            .arg(e.detail)
            .arg(e.offset);
    case Kind::DuplicateKey:
        return QStringLiteral("\"%1\" is given more than once").arg(e.key);
    case Kind::NotParameterFile:
        return QStringLiteral("not a parameter file: no \"format\": \"%1\"").arg(kFormat);
    case Kind::NoVersion:
        return QStringLiteral("parameter file has no format version");
    case Kind::VersionNotNumber:
        return QStringLiteral("parameter file's format version is not a number: %1").arg(e.detail);
    case Kind::OtherVersion:
        return QStringLiteral("parameter file of format version %1; this program reads version %2")
            .arg(e.detail)
            .arg(kParameterFileVersion);
    case Kind::NotWholeNumber:
        return QStringLiteral("parameter \"%1\" must be a whole number, not %2").arg(e.key, e.detail);
    case Kind::IdentityId:
        // The detail carries the ID as decimal text, so it is turned back into a number for
        // IdentityCodeText.
        return QStringLiteral("parameter \"%1\": %2")
            .arg(e.key, IdentityCodeText(static_cast<std::uint8_t>(e.detail.toInt())));
    case Kind::MissingKey:
        return QStringLiteral("parameter \"%1\" is missing").arg(e.key);
    case Kind::UnknownKey:
        return QStringLiteral("unknown parameter \"%1\"").arg(e.key);
    case Kind::WrongType:
        return QStringLiteral("parameter \"%1\" must be %2").arg(e.key, e.detail);
    case Kind::OutOfRange:
        return QStringLiteral("parameter \"%1\" is out of range: %2").arg(e.key, e.detail);
    }
    // Reached only when kind holds none of the named values; the switch has no default, which lets
    // a compiler warn about a kind left out.
    return QStringLiteral("not a parameter file");
}

std::variant<ParameterFile, ParameterFileError> ParseParameterFile(QByteArrayView bytes)
{
    using Kind = ParameterFileError::Kind;
    // The mark goes first, so its three bytes do not count towards the size limit, and a parse
    // error's offset is counted from the byte after it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.size() > kMaxParameterFileBytes)
        return error(Kind::TooLarge);

    const QByteArray text = bytes.toByteArray();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        ParameterFileError e = error(Kind::NotJson, {}, parseError.errorString());
        e.offset = parseError.offset;
        return e;
    }
    if (!doc.isObject())
        return error(Kind::NotJson);
    // Needs the raw text, because doc has already dropped the earlier of two equal keys. It must
    // follow the parse, since repeatedKey relies on well-formed JSON.
    if (const auto key = repeatedKey(text))
        return error(Kind::DuplicateKey, *key);
    const QJsonObject root = doc.object();
    // A missing or non-string "format" reads as an empty string, which differs from kFormat, so it
    // is refused in the same way.
    if (root.value(u"format").toString() != kFormat)
        return error(Kind::NotParameterFile);
    const QJsonValue version = root.value(u"version");
    if (version.isUndefined())
        return error(Kind::NoVersion);
    if (!version.isDouble())
        return error(Kind::VersionNotNumber, {}, jsonText(version));
    // Compared as a double, so 1.0 passes and 1.5 does not. For 1.5 toInt falls back to -1, while
    // the detail still carries the number as text.
    if (version.toDouble() != kParameterFileVersion) {
        ParameterFileError e = error(Kind::OtherVersion, {}, DecimalText(version.toDouble()));
        e.version = version.toInt(-1);
        return e;
    }

    const QJsonValue parametersValue = root.value(u"parameters");
    if (!parametersValue.isObject())
        return error(Kind::MissingKey, QStringLiteral("parameters"));
    const QJsonObject parameters = parametersValue.toObject();
    // Unknown names are looked for before missing ones, so a misspelt "sped" is reported itself
    // rather than as a missing "speed".
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!KeyFromName(it.key()))
            return error(Kind::UnknownKey, it.key());
    }

    ParameterFile file;
    // Goes by the table and not by the file, so the first bad row in table order is the one
    // reported, whatever the order of the keys in the text.
    for (const ParameterRow &row : kParameterTable) {
        const QString name = KeyName(row.key);
        const QJsonValue value = parameters.value(name);
        if (value.isUndefined())
            return error(Kind::MissingKey, name);
        if (!row.member) {
            const QString direction = value.toString();
            // The words must match exactly, case included. The only row without a member is the
            // direction.
            if (!value.isString() || (direction != kForwardText && direction != kReverseText))
                return error(Kind::WrongType, name,
                             QStringLiteral("\"%1\" or \"%2\"").arg(kForwardText, kReverseText));
            file.values.forward = direction == kForwardText;
        } else {
            // A number in quotes is a string and is refused here, not converted.
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                return error(Kind::WrongType, name, QStringLiteral("a number"));
            file.values.*row.member = value.toDouble();
        }
    }
    // Runs once every row is filled, because it judges the set as a whole.
    if (auto problem = ValuesProblem(file.values))
        return *std::move(problem);

    // Nothing from here on can refuse the file. A missing or wrongly typed "source" reads as an
    // empty object and leaves its fields empty, and a "created" that cannot be read leaves an
    // invalid date.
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
    // Uses the same table as the parser, so each key that ParseParameterFile requires is written.
    for (const ParameterRow &row : kParameterTable) {
        const QString name = KeyName(row.key);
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

    // A file read without a date and saved again therefore gets the time of saving.
    const QDateTime created =
        file.source.created.isValid() ? file.source.created : QDateTime::currentDateTimeUtc();
    QJsonObject root;
    root.insert(u"format", kFormat);
    root.insert(u"version", kParameterFileVersion);
    // Converted to UTC first, so the text ends in Z and does not depend on the local time zone.
    root.insert(u"created", created.toUTC().toString(Qt::ISODateWithMs));
    if (!source.isEmpty())
        root.insert(u"source", source);
    root.insert(u"parameters", parameters);
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not show in the
    // output.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace pelx
