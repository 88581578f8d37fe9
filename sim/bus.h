// SPDX-License-Identifier: MIT
#pragma once

// Several boards on one line, as on a real RS-485 bus: every board hears every byte, each
// answers only frames for its own ID, and the identity frames (which carry no ID) are answered
// by all of them at once. Answers that overlap come out garbled, as they do on a shared line:
// no two boards turn round in exactly the same time, so each further board starts one byte
// time after the one before it, and where two drive the line at once it carries the AND of
// their bytes (a driven 0 wins over a 1; the idle line is all 1s).

#include "board.h"
#include "parameters.h"
#include "replyline.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pelx::sim {

// The state file of a bus: one section per board, "[board K]" for the K-th board of --ids,
// each holding the key=value lines of one board's parameter file.
struct BusLoadResult
{
    std::optional<std::vector<Parameters>> boards; // one per board, in --ids order
    QString error;
};

// Reads the sections for `count` boards from `path`. A file that does not exist, or a missing
// section, gives factory values; an unknown section or a bad line fails with its reason.
BusLoadResult loadBusParameters(const QString &path, int count);

// The file text for the boards' saved parameters.
QByteArray busParametersText(const std::vector<Parameters> &boards);

// What the line carries when several boards answer the same frame: answer k (of those that are
// not empty) starts k bytes late, and overlapping bytes are ANDed. One answer passes unchanged.
QByteArray overlapAnswers(const std::vector<QByteArray> &answers);

class Bus : public QObject
{
    Q_OBJECT

public:
    // One board per entry of `boards`, in order; SaveParameters of any board rewrites
    // `statePath` (empty: saves stay in memory) with every board's saved parameters.
    Bus(const std::vector<Parameters> &boards, QString statePath, ReplyLine &line,
        QObject *parent = nullptr);

    // Bytes the console wrote, in any pieces: every board hears them.
    void receive(QByteArrayView bytes);

    int size() const { return static_cast<int>(m_boards.size()); }
    Board &board(int index) { return *m_boards[static_cast<std::size_t>(index)]; }

private:
    QString store(std::size_t index, const Parameters &p);

    QString m_statePath;
    ReplyLine &m_line;
    std::vector<Parameters> m_saved;
    std::vector<std::unique_ptr<Board>> m_boards;
    std::vector<QByteArray> m_answers; // what each board answered to the current byte
};

} // namespace pelx::sim
