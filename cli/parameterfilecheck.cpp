// SPDX-License-Identifier: MIT
#include "parameterfilecheck.h"

#include "parameterfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <cmath>

namespace pelx::cli {

namespace {

// The first key that appears twice in one object of `json` (which parsed as JSON), or empty.
std::optional<QString> repeatedKey(const QByteArray &json)
{
    // One entry stands for each object or array still open. In an object, expectKey tells a key
    // string from a value string, so {"a":"a"} holds one key and no repeat.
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
            // An escaped character is stepped over together with its backslash, so \" inside a
            // string does not end it. Braces and commas inside strings are passed here too and
            // never reach the nesting code below.
            for (++i; i < json.size() && json[i] != '"'; ++i)
                if (json[i] == '\\')
                    ++i;
            if (!levels.isEmpty() && levels.last().object && levels.last().expectKey) {
                const QByteArray key = json.mid(start, i - start);
                if (levels.last().keys.contains(key))
                    return QString::fromUtf8(key);
                levels.last().keys.insert(key);
                levels.last().expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            // Every nested object gets its own key set, so the same name at two depths is not a
            // repeat.
            levels.append({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.isEmpty()) {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty() && levels.last().object) {
            levels.last().expectKey = true;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> CheckParameterFileText(QByteArray &text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // The size is taken after the mark is gone, so its three bytes do not count towards the limit.
    if (text.size() > kMaxParameterFileBytes)
        return std::nullopt; // the reader refuses it as too large
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return std::nullopt;
    // The raw text is scanned because QJsonDocument has already merged repeated keys by now.
    if (const auto key = repeatedKey(text))
        return QStringLiteral("\"%1\" is given more than once").arg(*key);
    const QJsonObject root = doc.object();
    if (root.value(u"format").toString() != QLatin1String("pelx-parameters"))
        return std::nullopt;
    const QJsonValue version = root.value(u"version");
    if (version.isUndefined())
        return QStringLiteral("parameter file has no format version");
    // A bare value cannot be printed as a document, so it is wrapped in an object and the wrapping
    // is cut off: {"v":"1"} loses its first five characters and the final brace, which leaves "1"
    // with its quotes.
    if (!version.isDouble())
        return QStringLiteral("parameter file's format version is not a number: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), version}})
                                       .toJson(QJsonDocument::Compact))
                     .mid(5)
                     .chopped(1));
    const QJsonObject parameters = root.value(u"parameters").toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const auto key = KeyFromName(it.key());
        // Unknown keys and values that are not numbers pass through here for the reader to judge.
        // The step angle may have a fraction.
        if (!key || *key == ParameterKey::StepAngle || !it.value().isDouble())
            continue;
        const double value = it.value().toDouble();
        if (value != std::floor(value))
            return QStringLiteral("parameter \"%1\" must be a whole number, not %2")
                .arg(it.key())
                .arg(value);
    }
    return std::nullopt;
}

} // namespace pelx::cli
