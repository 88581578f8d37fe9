// SPDX-License-Identifier: MIT
#include "atomicfile.h"

#include "regularfile.h"

#include <QFileInfo>

namespace pelx::cli {

AtomicFile::AtomicFile(QString target) : m_given(target), m_target(std::move(target))
{
    // A link is followed: its target is the file that is replaced, and the link stays.
    const QFileInfo info(m_target);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

AtomicFile::~AtomicFile() = default; // the temporary file goes unless it replaced the target

std::optional<QString> AtomicFile::NotRegular(const QString &target)
{
    const QString text = NotRegularText(KindOfFile(target), target);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> AtomicFile::open()
{
    return m_temp.create(m_target);
}

std::optional<AtomicFile::Unwritable> AtomicFile::prepare()
{
    if (const auto bad = NotRegular(m_given))
        return Unwritable{true, QStringLiteral("cannot write %1: %2").arg(m_given, *bad)};
    if (const auto error = open())
        return Unwritable{false, QStringLiteral("cannot write %1: %2").arg(m_given, *error)};
    return std::nullopt;
}

std::optional<QString> AtomicFile::commit(const QByteArray &bytes)
{
    if (const auto error = m_temp.writeAndClose(bytes))
        return error;
    const qint64 size = QFileInfo(m_temp.path()).size();
    if (size != bytes.size())
        return QStringLiteral("the file holds %1 of %2 bytes after writing")
            .arg(size)
            .arg(bytes.size());
    return m_temp.replace(m_target);
}

} // namespace pelx::cli
