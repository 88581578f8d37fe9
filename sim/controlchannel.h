// SPDX-License-Identifier: MIT
#pragma once

// The board's control channel: text commands, one per line, read from stdin without blocking.
// Each command is answered by one line on stdout starting "ok" or "error" ("state" answers with
// the state line, "help" with its own lines). End of input only closes the channel; the board
// goes on playing.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

namespace pelx::sim {

class Board;
class ReplyLine;

class ControlChannel : public QObject
{
    Q_OBJECT

public:
    // Reads commands from fd (usually 0); fd is not closed.
    ControlChannel(int fd, Board &board, ReplyLine &line, QObject *parent = nullptr);

    // Carries out one command line and returns its answer (without the final line feed).
    QString execute(const QString &line);

    // On a bus: `board K` makes the following commands act on the board that `select` returns
    // for K (1 = the first of --ids); a null board refuses K.
    void setBoardSelector(std::function<Board *(int)> select) { m_select = std::move(select); }

private:
    void readable();

    int m_fd;
    Board *m_board;
    std::function<Board *(int)> m_select;
    ReplyLine &m_line;
    QByteArray m_pending; // a command line not yet ended by a line feed
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace pelx::sim
