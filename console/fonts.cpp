// SPDX-License-Identifier: MIT
#include "fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

namespace pelx::fonts {

namespace {

// Registers one embedded face; returns its family, empty when the font database refuses it.
QString Register(const QString &path)
{
    // Stored uncompressed, the face is read where it lies in the program, without a copy.
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                      static_cast<qsizetype>(resource.size()))
            : resource.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.constFirst();
}

Subsets RegisterAll()
{
    Subsets subsets;
    const QDir dir(QStringLiteral(":/pelx/fonts"));
    // Picked by their suffix rather than by a name filter, which is a regular expression built and
    // matched before the window can show.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(u".otf"))
            continue;
        const QString family = Register(dir.filePath(name));
        if (name.contains(QLatin1String("Serif")))
            subsets.serif = family.isEmpty() ? subsets.serif : family;
        else if (name.contains(QLatin1String("Sans")))
            subsets.sans = family.isEmpty() ? subsets.sans : family;
    }
    return subsets;
}

} // namespace

const Subsets &RegisterSubsets()
{
    static const Subsets subsets = RegisterAll();
    return subsets;
}

} // namespace pelx::fonts
