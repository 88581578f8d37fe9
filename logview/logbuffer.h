// SPDX-License-Identifier: MIT
#pragma once

// LogBuffer: the receive log's text without a widget. The display is one line of at most
// displayCap() characters; beyond it the oldest whole entries (an entry runs up to and including
// a blank) leave the display for spool files on disk, so that everything received since the last
// clear can still be saved or copied while memory stays bounded. The spool keeps at most
// historyCap() bytes: past that its oldest part is dropped, and droppedLength() says how much.
//
// Spool files live in the system's temporary folder beside a lock file of the process that owns
// them; they are removed when the buffer is cleared or destroyed, and RemoveLeftovers() removes
// those of a process that ended without doing so.

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QIODevice;
class QLockFile;
class QTemporaryFile;

namespace pelx {

class LogBuffer
{
public:
    static constexpr qsizetype kDisplayCap = 1'000'000;         // characters kept in memory
    static constexpr qint64 kHistoryCap = 256LL * 1024 * 1024;  // bytes kept on disk

    explicit LogBuffer(qsizetype displayCap = kDisplayCap, qint64 historyCap = kHistoryCap);
    ~LogBuffer();
    LogBuffer(const LogBuffer &) = delete;
    LogBuffer &operator=(const LogBuffer &) = delete;

    // Appends `text` (line breaks and tabs become blanks, other control characters are left
    // out). Returns how many characters left the front of the display to keep it within the cap.
    qsizetype append(QStringView text);

    // The display: the newest part of the history, at most displayCap() characters unless the
    // newest entry alone is longer. Valid until the next change.
    QStringView displayed() const { return QStringView(m_text).sliced(m_head); }
    qsizetype length() const { return m_text.size() - m_head; }

    // Replaces everything, history included, by `text` (made single-line as append does).
    void setText(QStringView text);
    // Empties the display and forgets the history.
    void clear();
    // Removes `count` characters of the display from `from` on; the history before the display
    // is kept.
    void remove(qsizetype from, qsizetype count);

    qsizetype displayCap() const { return m_cap; }
    // Characters the display's string has memory for: the display, what left it and is not yet
    // moved over, and room to append. At most the cap and an eighth and a few chunks, unless one
    // entry alone is longer.
    qsizetype reserved() const { return m_text.capacity(); }
    // At least 1. Lowering it moves the oldest whole entries to the history at once; returns how
    // many characters left the display.
    qsizetype setDisplayCap(qsizetype cap);
    qint64 historyCap() const { return m_historyCap; }

    // Characters of the oldest history dropped to keep the spool within historyCap().
    qint64 droppedLength() const { return m_dropped; }
    // Characters the spool could not keep because writing it failed (0 normally).
    qint64 lostLength() const { return m_lost; }

    // The history since the last clear, oldest first: the note on what was dropped (if anything
    // was), the spooled entries and the display. Written to `out` in blocks, so that a long
    // history never stands in memory whole. False, with *error set, when reading the spool or
    // writing `out` fails.
    bool writeHistory(QIODevice &out, QString *error = nullptr) const;
    // The same as one string, for the clipboard and for tests.
    QString historyText() const;
    // The first line of a saved history whose oldest part was dropped; empty when nothing was.
    QString droppedNote() const;

    // Removes the spool files of processes that ended without removing them (a crash). Run once
    // when the program starts (the receive log runs it right after its first frame).
    static void RemoveLeftovers();
    // RemoveLeftovers() from the event loop, after the events already waiting; once a process.
    static void RemoveLeftoversSoon();

private:
    struct Segment;
    qsizetype enforceCap();
    void makeRoom(qsizetype count);
    void spool(QStringView dropped);
    bool openSegment();

    // The display is m_text from m_head on; the part before m_head has already left it and is
    // moved over when an append needs the room, so dropping costs nothing per append and the
    // string stays within the cap and an eighth.
    QString m_text;
    qsizetype m_head = 0;
    qsizetype m_cap;
    qint64 m_historyCap;
    qint64 m_segmentCap;

    std::unique_ptr<QLockFile> m_lock; // held while this buffer has spool files
    QString m_tag;                     // the spool files' common name part
    std::vector<std::unique_ptr<Segment>> m_segments; // oldest first
    qint64 m_dropped = 0;
    qint64 m_lost = 0;
};

} // namespace pelx
