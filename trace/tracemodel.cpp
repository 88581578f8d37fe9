// SPDX-License-Identifier: MIT
#include "tracemodel.h"

#include "tracetext.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

namespace pelx {

namespace {

// Keeps a growing trace in stages: new lines enter m_lines through add(), move in batches to at
// most two temporary files, and stay listed in m_index only while in view. Qt sees the first
// m_published of the lines in view, and that number changes inside the matching begin and end
// calls. m_viewBytes and m_memoryBytes are running sums, so what a line adds on entry must come
// off unchanged later. Each spool file's position rests at its end between calls, since a record
// is written wherever the file stands.
constexpr qsizetype kWriteBlock = 64 * 1024; // bytes gathered before each write of a save
constexpr qsizetype kTipBytes = 1024;        // bytes a tooltip shows in full

QString timeOfDay(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString direction(TraceLine::Kind kind)
{
    switch (kind) {
    case TraceLine::Kind::Sent:
        return TraceModel::tr("发送");
    case TraceLine::Kind::Received:
        return TraceModel::tr("接收");
    case TraceLine::Kind::Stopped:
        return TraceModel::tr("未发送");
    case TraceLine::Kind::Silence:
        return TraceModel::tr("无应答");
    case TraceLine::Kind::Port:
        return TraceModel::tr("串口");
    }
    return {};
}

// What came on the line: a repaired first chunk shows its dropped FF again.
QByteArray lineBytes(const TraceLine &line)
{
    return line.kind == TraceLine::Kind::Received ? TraceText::onTheLine(line.bytes, line.repaired)
                                                  : line.bytes;
}

QString meaning(const TraceLine &line)
{
    switch (line.kind) {
    case TraceLine::Kind::Sent:
        return TraceText::frame(line.bytes);
    case TraceLine::Kind::Received:
        return TraceText::chunk(line.bytes, line.repaired);
    default:
        return line.note;
    }
}

QString csvField(const QString &s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString quoted = s;
    // Inner quotes are doubled before the outer pair goes on, or the outer pair would be doubled
    // too: a,"b" becomes "a,""b""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray fileLine(const QStringList &columns, TraceModel::Format format)
{
    if (format == TraceModel::Format::Text)
        return columns.join(u'\t').toUtf8() + '\n';
    QStringList fields;
    fields.reserve(columns.size());
    for (const QString &c : columns)
        fields << csvField(c);
    return fields.join(u',').toUtf8() + "\r\n";
}

// The fields go out in the order operator>> reads them, so the two must change together. A record
// carries no length; recordBytes() works it out from the places of its neighbours.
QDataStream &operator<<(QDataStream &s, const TraceLine &l)
{
    return s << quint8(l.kind) << l.repaired << l.wallMs << l.sinceMs << l.bytes << l.note;
}

QDataStream &operator>>(QDataStream &s, TraceLine &l)
{
    quint8 kind = 0;
    s >> kind >> l.repaired >> l.wallMs >> l.sinceMs >> l.bytes >> l.note;
    l.kind = static_cast<TraceLine::Kind>(kind);
    return s;
}

} // namespace

// A spool limit below 2 becomes 2, so that half of it is at least one byte and an empty file never
// counts as full. Without a clock given, lines take the system time.
TraceModel::TraceModel(QObject *parent, qsizetype viewLines, Clock clock, qint64 spoolBytes)
    : QAbstractTableModel(parent), m_viewLines(std::max<qsizetype>(viewLines, 1)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      m_readBack(kReadBackBytes), m_spoolLimit(std::max<qint64>(spoolBytes, 2))
{
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(kPublishMs);
    connect(&m_publishTimer, &QTimer::timeout, this, &TraceModel::publish);
}

// Defined here, where QTemporaryFile is a complete type, as deleting the spool files through
// unique_ptr needs it.
TraceModel::~TraceModel() = default;

void TraceModel::addSent(const QByteArray &frame)
{
    add({TraceLine::Kind::Sent, false, 0, -1, frame, {}});
}

void TraceModel::addReceived(const QByteArray &chunk, bool repaired)
{
    m_receivedBytes += chunk.size();
    add({TraceLine::Kind::Received, repaired, 0, -1, chunk, {}});
}

void TraceModel::addStopped(const QString &why)
{
    add({TraceLine::Kind::Stopped, false, 0, -1, {}, why});
}

void TraceModel::addSilence(const QString &text)
{
    add({TraceLine::Kind::Silence, false, 0, -1, {}, text});
}

void TraceModel::addPortNote(const QString &text)
{
    add({TraceLine::Kind::Port, false, 0, -1, {}, text});
}

namespace {

// What a line in memory holds: its record, and the chunk's and note's data with their headers
// and the allocator's own.
qsizetype lineMemory(const TraceLine &line)
{
    constexpr qsizetype kHeaders = 64;
    // Counts capacity, not size, as that is what the allocation holds. The result has to be the
    // same when a line leaves m_lines as when it came in, or m_memoryBytes drifts.
    return qsizetype(sizeof(TraceLine)) + kHeaders + line.bytes.capacity() +
           line.note.capacity() * qsizetype(sizeof(QChar));
}

} // namespace

void TraceModel::add(TraceLine line)
{
    line.wallMs = m_clock();
    // A clock set back gives 0, as -1 is kept for the first line: from 5000 to 4200 sinceMs is 0,
    // from 5000 to 5250 it is 250.
    if (m_lastWallMs >= 0)
        line.sinceMs = std::max<qint64>(0, line.wallMs - m_lastWallMs);
    m_lastWallMs = line.wallMs;
    // A chunk that shares a larger read buffer would keep all of it.
    if (line.bytes.capacity() > line.bytes.size() + 64)
        line.bytes.squeeze();
    m_viewBytes += line.bytes.size();
    m_memoryBytes += lineMemory(line);
    m_lines.push_back(std::move(line));
    // Lines go to the spool a batch at a time, and leave the view a batch at a time, so that
    // each costs the same per line.
    if (qsizetype(m_lines.size()) >= kMemoryLines || m_memoryBytes > kMemoryBytes)
        spoolMemory();
    // With the default 100,000 lines the view grows to 101,024, and the next line cuts it back by
    // 1,025 at once.
    if (viewed() > m_viewLines + kSpoolBatch || m_viewBytes > kViewBytes)
        trimTo(m_viewLines);
    // A running timer is left alone: restarting it for each line would put the update off for as
    // long as lines keep coming.
    if (m_publishing && !m_publishTimer.isActive())
        m_publishTimer.start();
}

// Empties m_lines oldest first; a failed write does not stop it. m_viewBytes counts a line by its
// chunk in memory and by its record once spooled, so the chunk's size comes off here and spool()
// adds the record's.
void TraceModel::spoolMemory()
{
    while (!m_lines.empty()) {
        const TraceLine &l = m_lines.front();
        m_viewBytes -= l.bytes.size();
        m_memoryBytes -= lineMemory(l);
        const auto row = qsizetype(m_index.size());
        if (spool(l)) {
            m_lines.pop_front(); // the same row, now read back from the spool
            continue;
        }
        // A line the spool could not keep is gone from the view too.
        const bool visible = row < m_published;
        if (visible)
            beginRemoveRows({}, int(row), int(row));
        m_lines.pop_front();
        if (visible) {
            --m_published;
            endRemoveRows();
        }
    }
}

void TraceModel::trimTo(qsizetype lines)
{
    // Keep at most `lines` in view; past the byte budget, keep only as many as fill seven eighths
    // of it, so that a flood of long chunks leaves the view in batches too.
    const auto bytesOf = [this](qsizetype i) {
        const auto spooled = qsizetype(m_index.size());
        return i < spooled ? recordBytes(i) : m_lines[std::size_t(i - spooled)].bytes.size();
    };
    qsizetype drop = std::max<qsizetype>(0, viewed() - lines);
    qsizetype bytesLeft = m_viewBytes;
    for (qsizetype i = 0; i < drop; ++i)
        bytesLeft -= bytesOf(i);
    if (bytesLeft > kViewBytes) {
        // With the 8 MiB budget the target is 7 MiB. One line stays in view even when it alone is
        // larger than that.
        const qsizetype target = kViewBytes - kViewBytes / 8;
        while (drop < viewed() - 1 && bytesLeft > target)
            bytesLeft -= bytesOf(drop++);
    }
    if (drop == 0)
        return;
    // Lines leave the view from the spool, where the saved file finds them.
    if (drop > qsizetype(m_index.size()))
        spoolMemory();
    // Lines the spool could not keep are already gone, so m_index may hold fewer than `drop` by
    // now.
    forgetFromView(std::min(drop, qsizetype(m_index.size())));
}

// Takes the oldest `lines` entries, at most as many as m_index holds, out of the view without
// touching their records in the spool. Only published rows are announced: with 1,500 leaving and
// 1,200 published, views lose rows 0 to 1,199.
void TraceModel::forgetFromView(qsizetype lines)
{
    const qsizetype visible = std::min(lines, m_published);
    if (visible > 0)
        beginRemoveRows({}, 0, int(visible - 1));
    for (qsizetype i = 0; i < lines; ++i) {
        // The size is read while the entry is still there, and the serial moves on with the front
        // so that m_indexSerial + i keeps naming the same record.
        m_viewBytes -= recordBytes(0);
        m_index.pop_front();
        ++m_indexSerial;
    }
    m_published -= visible;
    if (visible > 0)
        endRemoveRows();
}

// Appends one record to the newest file. The check for a full file comes before the write, so a
// file can pass its half of the limit by part of one record. A line that fails is counted in
// m_lost and takes no serial, so m_indexSerial + m_index.size() stays equal to m_nextSerial.
bool TraceModel::spool(const TraceLine &line)
{
    // A full newer file makes the older one go: the spool keeps the newest part of the trace
    // within its bound, as the receive log keeps its history.
    if (m_spool.empty() ||
        (m_spool.back().file->isOpen() && m_spool.back().end >= m_spoolLimit / 2)) {
        if (m_spool.size() == 2)
            dropOlderFile();
        SpoolFile f{std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                     QStringLiteral("/pelx-trace-XXXXXX")),
                    0, m_nextSerial, 0};
        if (!f.file->open())
            qWarning("TraceModel: cannot open a spool file: %s",
                     qUtf8Printable(f.file->errorString()));
        m_spool.push_back(std::move(f));
    }
    SpoolFile &current = m_spool.back();
    // A file that failed to open stays the newest one, so the lines after it are lost too until
    // clear().
    if (!current.file->isOpen()) {
        ++m_lost;
        return false;
    }
    QDataStream out(current.file.get());
    out << line;
    if (out.status() != QDataStream::Ok || current.file->pos() - current.end > 0xFFFF'FFFFLL ||
        current.end > 0xFFFF'FFFFLL) {
        current.file->seek(current.end); // the next line overwrites what this one left
        ++m_lost;
        return false;
    }
    // The old end is where this record starts, so it is listed before `end` moves on. With `end`
    // at 300 and the file now at 420, the index gets 300 and m_viewBytes grows by 120.
    m_index.push_back(quint32(current.end));
    current.end = current.file->pos();
    m_viewBytes += qsizetype(current.end - m_index.back());
    ++current.lines;
    ++m_spooled;
    ++m_nextSerial;
    return true;
}

void TraceModel::dropOlderFile()
{
    const SpoolFile &older = m_spool.front();
    // Its lines still in view leave the view with it.
    const qint64 inView = std::clamp<qint64>(older.firstSerial + older.lines - m_indexSerial, 0,
                                             qint64(m_index.size()));
    // The entries go before the file does, as recordBytes() needs the file to size them. If the
    // file holds serials 0 to 4,999 and the view starts at 4,200, 800 lines leave the view.
    forgetFromView(qsizetype(inView));
    m_dropped += older.lines;
    m_spooled -= older.lines;
    m_spool.pop_front();
}

// Needs a spool with at least one file. As there are at most two, a serial before the newer file's
// first belongs to the older.
const TraceModel::SpoolFile &TraceModel::fileOf(qint64 serial) const
{
    return serial >= m_spool.back().firstSerial ? m_spool.back() : m_spool.front();
}

// A record ends where the next one starts, but the last of a file ends at the file's end, as the
// next entry is a place in the other file. With places 0, 90 and 210 and the end at 300, the sizes
// are 90, 120 and 90.
qsizetype TraceModel::recordBytes(qsizetype i) const
{
    const qint64 serial = m_indexSerial + i;
    const SpoolFile &f = fileOf(serial);
    const bool nextInFile =
        i + 1 < qsizetype(m_index.size()) && serial + 1 < f.firstSerial + f.lines;
    const qint64 end = nextInFile ? qint64(m_index[std::size_t(i + 1)]) : f.end;
    return qsizetype(end - qint64(m_index[std::size_t(i)]));
}

// The cache is keyed by serial, not row, so an entry stays right when older rows leave the view. A
// record that cannot be read comes back as a default TraceLine, which is cached as well.
TraceLine TraceModel::readBack(qsizetype i) const
{
    const qint64 serial = m_indexSerial + i;
    if (const TraceLine *kept = m_readBack.object(serial))
        return *kept;
    const SpoolFile &f = fileOf(serial);
    TraceLine l;
    if (f.file->seek(qint64(m_index[std::size_t(i)]))) {
        QDataStream in(f.file.get());
        in >> l;
        if (in.status() != QDataStream::Ok)
            l = {};
    }
    // spool() writes at the file's current position, so a read has to put it back at the end.
    f.file->seek(f.end);
    // QCache deletes an object at once when its cost is above the limit, so the caller gets `l`
    // and not the cached pointer.
    m_readBack.insert(serial, new TraceLine(l), lineMemory(l));
    return l;
}

TraceLine TraceModel::line(int row) const
{
    const auto spooled = qsizetype(m_index.size());
    return row < spooled ? readBack(row) : m_lines[std::size_t(row - spooled)];
}

qsizetype TraceModel::memoryBytes() const
{
    return m_memoryBytes + qsizetype(m_index.size() * sizeof(quint32)) + m_readBack.totalCost();
}

qint64 TraceModel::spoolBytes() const
{
    qint64 bytes = 0;
    for (const SpoolFile &f : m_spool)
        bytes += f.end;
    return bytes;
}

void TraceModel::setPublishing(bool on)
{
    m_publishing = on;
    if (on)
        publish();
    else
        m_publishTimer.stop();
}

// Trims first, so that lines already past the view limit are not inserted only to be removed. With
// 100 rows visible and 130 kept, rows 100 to 129 are inserted; with nothing new there is no range
// to announce.
void TraceModel::publish()
{
    m_publishTimer.stop();
    trimTo(m_viewLines);
    const qsizetype kept = viewed();
    if (m_published == kept)
        return;
    beginInsertRows({}, int(m_published), int(kept - 1));
    m_published = kept;
    endInsertRows();
}

void TraceModel::clear()
{
    beginResetModel();
    m_lines.clear();
    m_index.clear();
    // Serials start again from 0, so the read-back cache must be emptied too, or old lines would
    // answer for new serials.
    m_indexSerial = 0;
    m_readBack.clear();
    m_published = 0;
    m_viewBytes = 0;
    m_memoryBytes = 0;
    m_nextSerial = 0;
    m_lastWallMs = -1;
    m_receivedBytes = 0;
    m_spool.clear();
    m_spooled = 0;
    m_dropped = 0;
    m_lost = 0;
    endResetModel();
}

QStringList TraceModel::headers()
{
    return {tr("时间"), tr("间隔(ms)"), tr("方向"), tr("字节"), tr("含义")};
}

QStringList TraceModel::columns(const TraceLine &line)
{
    return {timeOfDay(line.wallMs), line.sinceMs < 0 ? QString() : QString::number(line.sinceMs),
            direction(line.kind), TraceText::hex(lineBytes(line)), meaning(line)};
}

QString TraceModel::rowsText(const QList<int> &rows) const
{
    QString text;
    for (int row : rows)
        if (row >= 0 && row < m_published)
            text += columns(line(row)).join(u'\t') + u'\n';
    return text;
}

// QSaveFile replaces the target only in commit(), so a failure before that leaves an existing file
// as it was.
bool TraceModel::save(const QString &path, Format format, QString *error)
{
    QSaveFile out(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        out.cancelWriting();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (!writeLines(out, format, error)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

// Writes the trace oldest first, in blocks, so that memory use does not grow with its length: the
// note on dropped lines, the spool files, the lines in memory, then the note on lost ones.
bool TraceModel::writeLines(QIODevice &out, Format format, QString *error)
{
    QByteArray block;
    const auto flush = [&](bool force) {
        if (!force && block.size() < kWriteBlock)
            return true;
        if (out.write(block) != block.size()) {
            if (error)
                *error = out.errorString();
            return false;
        }
        block.clear();
        return true;
    };
    if (format == Format::Csv)
        block += "\xEF\xBB\xBF"; // the byte-order mark by which spreadsheets know UTF-8
    block += fileLine(headers(), format);

    if (m_dropped > 0)
        block += fileLine({tr("最早的 %1 行已丢弃：临时文件只保留最新的 %2 MiB 记录。")
                               .arg(m_dropped)
                               .arg(double(m_spoolLimit) / (1024 * 1024), 0, 'g', 4)},
                          format);
    for (const SpoolFile &f : m_spool) {
        if (!f.file->isOpen())
            continue;
        const qint64 end = f.end;
        if (!f.file->seek(0)) {
            if (error)
                *error = f.file->errorString();
            return false;
        }
        QDataStream in(f.file.get());
        TraceLine l;
        bool ok = true;
        while (ok && f.file->pos() < end) {
            in >> l;
            if (in.status() != QDataStream::Ok)
                break;
            block += fileLine(columns(l), format);
            ok = flush(false);
        }
        // The position goes back to the end before a failed write is reported too, or the next
        // spooled line would overwrite earlier records.
        f.file->seek(end);
        if (!ok)
            return false;
    }
    for (const TraceLine &l : m_lines) {
        block += fileLine(columns(l), format);
        if (!flush(false))
            return false;
    }
    if (m_lost > 0)
        block += fileLine({tr("另有 %1 行未能写入临时文件，已缺失。").arg(m_lost)}, format);
    return flush(true);
}

int TraceModel::rowCount(const QModelIndex &parent) const
{
    // Lines still waiting for publish() are not counted, so a view does not ask for them.
    return parent.isValid() ? 0 : int(m_published);
}

int TraceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TraceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_published)
        return {};
    // A view asks for each cell and role separately; the cache behind line() spares reading the
    // record from disk again for the rest of the row.
    const TraceLine l = line(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Time:
            return timeOfDay(l.wallMs);
        case Since:
            return l.sinceMs < 0 ? QString() : QString::number(l.sinceMs);
        case Direction:
            return direction(l.kind);
        case Bytes:
            return TraceText::hex(lineBytes(l), kShownBytes);
        case Meaning:
            return meaning(l);
        default:
            return {};
        }
    }
    // The bytes in full, however narrow their column is.
    if (role == Qt::ToolTipRole && index.column() == Bytes && !l.bytes.isEmpty())
        return TraceText::hex(lineBytes(l), kTipBytes);
    if (role == Qt::ToolTipRole && index.column() == Meaning)
        return meaning(l);
    if (role == Qt::TextAlignmentRole && index.column() == Since)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QStringList h = headers();
    return section >= 0 && section < h.size() ? QVariant(h[section]) : QVariant();
}

} // namespace pelx
