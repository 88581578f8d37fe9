// SPDX-License-Identifier: MIT
#include "logbuffer.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pelx {

namespace {

constexpr qint64 kBlock = 64 * 1024; // bytes read from the spool at a time
constexpr int kSegments = 8;         // spool files the history is kept in
// Room the display's string keeps beyond the cap: an eighth of it, and a few chunks.
constexpr qsizetype kSlackPart = 8;
constexpr qsizetype kSlack = 4096; // characters
const QString kPrefix = QStringLiteral("pelx-receivelog-");

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\x2028' || c == u'\x2029';
}

bool needsSingleLine(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || isLineBreak(c.unicode());
    });
}

// `text` as one line: every line break (CR LF counts as one) and tab becomes a blank, other
// control characters are left out.
QString singleLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (isLineBreak(c) || c == u'\t')
            out += u' ';
        else if (c >= 0x20 && c != 0x7F)
            out += QChar(c);
    }
    return out;
}

QString lockPath(const QString &tag)
{
    return QDir::temp().filePath(kPrefix + tag + QStringLiteral(".lock"));
}

} // namespace

// One spool file and how many characters it holds.
struct LogBuffer::Segment
{
    QTemporaryFile file;
    qint64 chars = 0;
};

LogBuffer::LogBuffer(qsizetype displayCap, qint64 historyCap)
    : m_cap(std::max<qsizetype>(1, displayCap)), m_historyCap(std::max<qint64>(kSegments, historyCap)),
      m_segmentCap(m_historyCap / kSegments)
{
}

LogBuffer::~LogBuffer() = default;

qsizetype LogBuffer::append(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (needsSingleLine(text)) {
        const QString line = singleLine(text);
        makeRoom(line.size());
        m_text += line;
    } else {
        makeRoom(text.size());
        m_text += text;
    }
    return enforceCap();
}

// Makes room for `count` more characters in the string itself, so that the string never grows
// past the display cap and its slack: first by moving the display over the part that has left it,
// and once the display approaches its cap by taking all the room it will need at once (pages the
// display does not fill yet are not touched, so they take no memory).
void LogBuffer::makeRoom(qsizetype count)
{
    if (m_text.data_ptr().freeSpaceAtEnd() >= count)
        return;
    if (m_head > 0) {
        const qsizetype len = length();
        QChar *d = m_text.data();
        std::memmove(d, d + m_head, static_cast<std::size_t>(len) * sizeof(QChar));
        m_text.resize(len); // keeps the room
        m_head = 0;
        if (m_text.data_ptr().freeSpaceAtEnd() >= count)
            return;
    }
    const qsizetype room = m_cap + m_cap / kSlackPart + kSlack;
    if (m_text.size() + count <= room)
        m_text.reserve(room);
}

void LogBuffer::setText(QStringView text)
{
    clear();
    append(text);
}

void LogBuffer::clear()
{
    m_segments.clear();
    m_lock.reset();
    m_dropped = 0;
    m_lost = 0;
    m_text.clear();
    m_head = 0;
}

void LogBuffer::remove(qsizetype from, qsizetype count)
{
    Q_ASSERT(from >= 0 && count >= 0 && from + count <= length());
    m_text.remove(m_head + from, count);
}

qsizetype LogBuffer::setDisplayCap(qsizetype cap)
{
    m_cap = std::max<qsizetype>(1, cap);
    return enforceCap();
}

// Keeps the display within the cap by moving the fewest oldest whole entries to the spool. The
// newest entry always stays, even when it alone is longer than the cap.
qsizetype LogBuffer::enforceCap()
{
    const qsizetype len = length();
    if (len <= m_cap)
        return 0;
    const QStringView shown = displayed();
    const qsizetype newest = shown.lastIndexOf(u' ', len - 2) + 1;
    qsizetype cut = shown.indexOf(u' ', len - m_cap - 1) + 1;
    if (cut == 0 || cut > newest)
        cut = newest;
    if (cut == 0)
        return 0;
    spool(shown.first(cut));
    // What left the display stays in the string until an append needs its room (makeRoom): one
    // copy of the display per kSlackPart-th of the cap dropped, constant per appended character.
    m_head += cut;
    return cut;
}

bool LogBuffer::openSegment()
{
    if (!m_lock) {
        m_tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13);
        m_lock = std::make_unique<QLockFile>(lockPath(m_tag));
        m_lock->setStaleLockTime(0); // stale only when its process is gone
        if (!m_lock->tryLock(0))
            qWarning("LogBuffer: cannot lock the spool: %s", qUtf8Printable(lockPath(m_tag)));
    }
    auto segment = std::make_unique<Segment>();
    segment->file.setFileTemplate(QDir::temp().filePath(kPrefix + m_tag + QStringLiteral("-XXXXXX.txt")));
    if (!segment->file.open()) {
        qWarning("LogBuffer: cannot open a spool file: %s",
                 qUtf8Printable(segment->file.errorString()));
        return false;
    }
    m_segments.push_back(std::move(segment));
    // The oldest file goes once the history would outgrow its cap.
    if (m_segments.size() > static_cast<std::size_t>(kSegments)) {
        m_dropped += m_segments.front()->chars;
        m_segments.erase(m_segments.begin());
    }
    return true;
}

void LogBuffer::spool(QStringView dropped)
{
    const QByteArray bytes = dropped.toUtf8();
    if ((m_segments.empty() || m_segments.back()->file.pos() + bytes.size() > m_segmentCap) &&
        !openSegment()) {
        m_lost += dropped.size();
        return;
    }
    Segment &s = *m_segments.back();
    if (s.file.write(bytes) != bytes.size()) {
        m_lost += dropped.size();
        return;
    }
    s.chars += dropped.size();
}

QString LogBuffer::droppedNote() const
{
    if (m_dropped == 0)
        return QString();
    return QStringLiteral("（较早接收的 %1 个字符已丢弃：接收记录在磁盘上最多保留最新的 %2 MiB）\n")
        .arg(m_dropped)
        .arg(m_historyCap / (1024 * 1024));
}

bool LogBuffer::writeHistory(QIODevice &out, QString *error) const
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const auto put = [&](const QByteArray &bytes) {
        return out.write(bytes) == bytes.size();
    };
    if (!put(droppedNote().toUtf8()))
        return fail(out.errorString());
    for (const auto &segment : m_segments) {
        QTemporaryFile &f = segment->file;
        const qint64 end = f.pos();
        if (!f.seek(0))
            return fail(f.errorString());
        qint64 left = end;
        while (left > 0) {
            const QByteArray block = f.read(std::min(left, kBlock));
            if (block.isEmpty() || !put(block)) {
                const QString reason = block.isEmpty() ? f.errorString() : out.errorString();
                f.seek(end);
                return fail(reason);
            }
            left -= block.size();
        }
        f.seek(end);
    }
    if (!put(displayed().toUtf8()))
        return fail(out.errorString());
    return true;
}

QString LogBuffer::historyText() const
{
    QString out = droppedNote();
    for (const auto &segment : m_segments) {
        QTemporaryFile &f = segment->file;
        const qint64 end = f.pos();
        if (f.seek(0))
            out += QString::fromUtf8(f.read(end));
        f.seek(end);
    }
    out += displayed();
    return out;
}

void LogBuffer::RemoveLeftoversSoon()
{
    static std::once_flag once;
    std::call_once(once, [] { QTimer::singleShot(0, &LogBuffer::RemoveLeftovers); });
}

void LogBuffer::RemoveLeftovers()
{
    QDir temp = QDir::temp();
    const QStringList locks =
        temp.entryList({kPrefix + QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
    for (const QString &name : locks) {
        const QString tag = name.sliced(kPrefix.size(), name.size() - kPrefix.size() - 5);
        QLockFile lock(temp.filePath(name));
        lock.setStaleLockTime(0);
        // A lock that can be taken belonged to a process that is gone.
        if (!lock.tryLock(0))
            continue;
        const QStringList spools = temp.entryList({kPrefix + tag + QStringLiteral("-*.txt")}, QDir::Files);
        for (const QString &spool : spools)
            temp.remove(spool);
        lock.unlock();
    }
}

} // namespace pelx
