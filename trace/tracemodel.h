// SPDX-License-Identifier: MIT
#pragma once

// TraceModel: the traffic trace "通信记录" as lines, one per frame sent, receive chunk, stopped
// action, silent line or port change, since the last clear. Widget-free: a table model that a
// view may show, and the text and CSV that are saved.
//
// Adding a line costs the same after hours of traffic as on an empty trace: it is appended to
// the few lines kept in memory, which go, a batch at a time, to a spool file, so that the memory
// a trace holds stays within kMemoryBytes and a small index however long the flood. A view shows
// the newest viewLines() lines (or kViewBytes of them, as a flood brings long chunks), read back
// from the spool by their place in it; the saved file holds everything since the last clear, up
// to a bound: the spool keeps only its newest spoolBytes() (two files of half that each; when the
// newer one is full the older goes), and a saved trace says how many of the oldest lines were
// dropped. A view sees new lines only when the model publishes them: every kPublishMs while
// publishing is on (a trace window is open and not paused), so that a fast line never costs a
// view one update per chunk, and not at all while nobody looks.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCache>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QIODevice;
class QTemporaryFile;

namespace pelx {

struct TraceLine
{
    enum class Kind : std::uint8_t {
        Sent,     // a frame written to the line; `bytes` is the frame
        Received, // a receive chunk; `bytes` is the chunk after any repair
        Stopped,  // an action that sent nothing; `note` says which and why
        Silence,  // a frame got no byte back in time; `note` says so
        Port,     // the port opened or was lost; `note` says so
    };
    Kind kind = Kind::Sent;
    bool repaired = false; // Received: the first chunk, its stray leading FF dropped
    qint64 wallMs = 0;     // when, in milliseconds since 1970 UTC
    qint64 sinceMs = -1;   // milliseconds since the previous line; -1 for the first one
    QByteArray bytes;
    QString note;
};

class TraceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Since, Direction, Bytes, Meaning, ColumnCount };
    enum class Format { Text, Csv };

    static constexpr qsizetype kViewLines = 100'000;         // lines a view can show
    static constexpr qsizetype kViewBytes = 8 * 1024 * 1024; // bytes those lines may hold
    static constexpr qsizetype kSpoolBatch = 1024;           // lines a view lets go at a time
    static constexpr qsizetype kMemoryLines = 256;           // lines kept in memory, at most
    static constexpr qsizetype kMemoryBytes = 64 * 1024;     // what those lines may hold
    static constexpr qsizetype kReadBackBytes = 128 * 1024;  // lines read back, kept for a view
    static constexpr int kPublishMs = 250;                   // milliseconds between updates
    static constexpr qsizetype kShownBytes = 48; // bytes a view's line shows; files hold all
    static constexpr qint64 kSpoolBytes = 256LL * 1024 * 1024; // bytes the spool keeps on disk

    // The time of day of a new line, in milliseconds since 1970 UTC.
    using Clock = std::function<qint64()>;

    explicit TraceModel(QObject *parent = nullptr, qsizetype viewLines = kViewLines,
                        Clock clock = {}, qint64 spoolBytes = kSpoolBytes);
    ~TraceModel() override;

    void addSent(const QByteArray &frame);
    // `chunk` is shared, not copied: a QByteArray from MSComm::Input costs nothing to keep.
    void addReceived(const QByteArray &chunk, bool repaired);
    void addStopped(const QString &why);
    void addSilence(const QString &text);
    void addPortNote(const QString &text);

    // Publishing on: new lines reach views every kPublishMs (and at once now). Off: they wait.
    void setPublishing(bool on);
    bool publishing() const { return m_publishing; }
    // Whether lines wait for a publication that is due (within kPublishMs); never while
    // publishing is off.
    bool publicationDue() const { return m_publishTimer.isActive(); }
    // Makes every kept line visible now (within viewLines()).
    void publish();

    // Forgets every line, the spooled ones too.
    void clear();

    qsizetype viewLines() const { return m_viewLines; }
    // Lines kept since the last clear, spooled ones included; the dropped ones are not.
    qsizetype lineCount() const { return m_spooled + qsizetype(m_lines.size()); }
    // The oldest lines the spool let go to stay within its bound, since the last clear.
    qsizetype droppedLines() const { return m_dropped; }
    // Bytes the spool holds on disk now; at most spoolLimit() and one line more.
    qint64 spoolBytes() const;
    qint64 spoolLimit() const { return m_spoolLimit; }
    // The bytes of every receive chunk since the last clear, spooled ones included.
    qint64 receivedBytes() const { return m_receivedBytes; }
    // Lines the spool could not keep (0 normally); the saved file says so.
    qsizetype lostLines() const { return m_lost; }
    // A published line, by row; read back from the spool unless it is one of the newest.
    TraceLine line(int row) const;
    // The memory the trace holds for its lines: those in memory, the spool's index of the lines
    // in view, and the lines read back for a view. Bounded, however many lines come.
    qsizetype memoryBytes() const;

    // The line's columns as the files hold them (all bytes in hex).
    static QStringList columns(const TraceLine &line);
    // The header of the files.
    static QStringList headers();
    // Rows of the model as text, one line each, columns separated by tabs.
    QString rowsText(const QList<int> &rows) const;

    // Writes every line since the last clear to `path`, replacing the file only once it is
    // complete. Text: one line each, columns separated by tabs. CSV: UTF-8 with a byte-order
    // mark (so that spreadsheets read the Chinese), a header row, fields quoted where needed.
    // Returns false with the reason in *error when the file cannot be written.
    bool save(const QString &path, Format format, QString *error = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct SpoolFile;
    void add(TraceLine line);
    void trimTo(qsizetype lines);
    void spoolMemory();
    bool spool(const TraceLine &line);
    void dropOlderFile();
    void forgetFromView(qsizetype lines);
    qsizetype viewed() const { return qsizetype(m_index.size() + m_lines.size()); }
    const SpoolFile &fileOf(qint64 serial) const;
    qsizetype recordBytes(qsizetype i) const;
    TraceLine readBack(qsizetype i) const;
    bool writeLines(QIODevice &out, Format format, QString *error);

    qsizetype m_viewLines;
    Clock m_clock;
    // The lines in view, oldest first: the spooled ones (their places in the spool, m_index),
    // then the ones still in memory (m_lines). Rows 0 .. m_published - 1 are visible, the rest
    // wait.
    std::deque<quint32> m_index;
    qint64 m_indexSerial = 0; // the spool serial of m_index.front()
    std::deque<TraceLine> m_lines;
    qsizetype m_published = 0;
    qsizetype m_viewBytes = 0;   // bytes of the lines in view: chunks in memory, records spooled
    qsizetype m_memoryBytes = 0; // what m_lines hold
    mutable QCache<qint64, TraceLine> m_readBack; // by spool serial
    qint64 m_lastWallMs = -1;
    qint64 m_receivedBytes = 0;
    bool m_publishing = false;
    QTimer m_publishTimer;

    // The lines that left memory, oldest first, in at most two files of m_spoolLimit / 2.
    struct SpoolFile
    {
        std::unique_ptr<QTemporaryFile> file;
        qsizetype lines = 0;
        qint64 firstSerial = 0; // the spool serial of its first line
        qint64 end = 0;         // where its next line goes
    };
    std::deque<SpoolFile> m_spool;
    qint64 m_spoolLimit;
    qint64 m_nextSerial = 0; // the spool serial of the next line spooled
    qsizetype m_spooled = 0; // lines in m_spool
    qsizetype m_dropped = 0; // lines the spool let go
    qsizetype m_lost = 0;
};

} // namespace pelx
