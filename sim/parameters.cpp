// SPDX-License-Identifier: MIT
#include "parameters.h"

#include "commandcodes.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <array>

namespace pelx::sim {

namespace {

// One stored field: its key in the file, its largest value, and where it lives.
struct Key
{
    const char *name;
    // parseParameters() checks this before calling set, which narrows without a check.
    std::uint32_t maximum;
    std::uint32_t (*get)(const Parameters &);
    void (*set)(Parameters &, std::uint32_t);
};

// Makes the table entry for one field from its member pointer. The lambdas capture nothing, so
// they convert to the plain function pointers in Key.
template <auto Member> constexpr Key key(const char *name, std::uint32_t maximum)
{
    return Key{
        name,
        maximum,
        [](const Parameters &p) { return static_cast<std::uint32_t>(p.*Member); },
        [](Parameters &p, std::uint32_t v) {
            using T = std::remove_reference_t<decltype(p.*Member)>;
            p.*Member = static_cast<T>(v);
        },
    };
}

// The order here is the order of the file and of parameterKeys(). A new field needs an entry to be
// saved and loaded, and its own bytes in parameterBlock() to be sent. The distance is limited to
// 24 bits, although its member has 32, because the block carries three bytes of it.
constexpr std::array kKeys{
    key<&Parameters::id>("id", 0xFF),
    key<&Parameters::subdivision>("subdivision", 0xFFFF),
    key<&Parameters::angleCode>("angle_code", 0xFF),
    key<&Parameters::startFrequency>("start_frequency", 0xFFFF),
    key<&Parameters::direction>("direction", 0xFF),
    key<&Parameters::rampFrequency>("ramp_frequency", 0xFFFF),
    key<&Parameters::speed>("speed", 0xFFFF),
    key<&Parameters::distance>("distance", 0xFFFFFF),
    key<&Parameters::homing>("homing", 0xFF),
    key<&Parameters::runMode>("run_mode", 0xFF),
    key<&Parameters::stopMode>("stop_mode", 0xFF),
    key<&Parameters::triggerMode>("trigger_mode", 0xFF),
};

// With middle() and high() this splits a value for sending: 1600 is 0x000640 and goes out as 40 06
// 00.
char low(std::uint32_t v)
{
    return static_cast<char>(v & 0xFF);
}
char middle(std::uint32_t v)
{
    return static_cast<char>((v >> 8) & 0xFF);
}
char high(std::uint32_t v)
{
    return static_cast<char>((v >> 16) & 0xFF);
}

} // namespace

QByteArray parameterBlock(const Parameters &p)
{
    // Filling with zeros first gives the offsets not assigned below their value of 0.
    QByteArray b(kParameterBlockSize, '\0');
    b[0] = static_cast<char>(code::kHeader0);
    b[1] = static_cast<char>(code::kReplyHeader1);
    b[2] = static_cast<char>(p.id);
    b[3] = static_cast<char>(code::kMotorChannel);
    b[4] = static_cast<char>(code::ReadParameters);
    b[7] = low(p.subdivision);
    b[8] = middle(p.subdivision);
    b[9] = static_cast<char>(p.angleCode);
    b[14] = low(p.distance);
    b[15] = middle(p.distance);
    b[16] = high(p.distance);
    b[18] = static_cast<char>(p.direction);
    b[19] = low(p.startFrequency);
    b[20] = middle(p.startFrequency);
    b[21] = low(p.rampFrequency);
    b[22] = middle(p.rampFrequency);
    b[23] = low(p.speed);
    b[24] = middle(p.speed);
    b[27] = static_cast<char>(p.runMode);
    b[28] = static_cast<char>(p.stopMode);
    b[29] = static_cast<char>(p.homing);
    b[30] = static_cast<char>(p.triggerMode);
    b[31] = static_cast<char>(p.id);
    unsigned sum = 0;
    // Stops before the last byte, which holds the sum. With the default parameters the bytes add
    // up to 1044, which leaves 20 (0x14).
    for (qsizetype i = 0; i + 1 < b.size(); ++i)
        sum += static_cast<std::uint8_t>(b[i]);
    b[kParameterBlockSize - 1] = static_cast<char>(sum & 0xFF);
    return b;
}

QStringList parameterKeys()
{
    QStringList keys;
    for (const Key &k : kKeys)
        keys << QString::fromLatin1(k.name);
    return keys;
}

QByteArray parametersText(const Parameters &p)
{
    QByteArray text = "# pelx-board-sim stored parameters\n";
    // The name must become a QByteArray first; adding '=' to a plain char pointer would only move
    // the pointer.
    for (const Key &k : kKeys)
        text += QByteArray(k.name) + '=' + QByteArray::number(k.get(p)) + '\n';
    return text;
}

// Starts from the defaults and overwrites them line by line, so if a key appears twice the last
// one counts. After an error the values read so far are dropped.
LoadResult parseParameters(const QByteArray &text)
{
    Parameters p;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fail = [&](const char *why) {
            return LoadResult{std::nullopt,
                              QStringLiteral("line %1: %2: %3")
                                  .arg(n + 1)
                                  .arg(QString::fromLatin1(why), QString::fromUtf8(line))};
        };
        // Splits at the first '='; "id=1=2" leaves "1=2" as the value, which is then refused as a
        // number.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return fail("expected key=value");
        const QByteArray name = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        const Key *k = nullptr;
        for (const Key &candidate : kKeys)
            if (name == candidate.name)
                k = &candidate;
        if (!k)
            return fail("unknown key");
        bool ok = false;
        const qulonglong v = value.toULongLong(&ok, 10);
        // Compared at full width before the cast below, so an id of 256 is an error and does not
        // wrap to 0.
        if (!ok || v > k->maximum)
            return fail("value out of range");
        k->set(p, static_cast<std::uint32_t>(v));
    }
    return LoadResult{p, {}};
}

LoadResult loadParameters(const QString &path)
{
    QFile file(path);
    // Tested apart from open() so that a missing file gives defaults, while one that exists but
    // cannot be opened is an error.
    if (!file.exists())
        return LoadResult{Parameters{}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult{std::nullopt, file.errorString()};
    return parseParameters(file.readAll());
}

QString saveParameters(const QString &path, const Parameters &p)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray text = parametersText(p);
    // Only commit() replaces the old file. Returning before it, after a short write for example,
    // discards the temporary file and leaves the old one as it was.
    if (file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace pelx::sim
