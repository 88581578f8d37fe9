// SPDX-License-Identifier: MIT
#include "bus.h"

#include "simio.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace pelx::sim {

// Puts several boards on one line and keeps their saved parameters in one file with numbered
// sections. Bus feeds each byte to every board, collects their answers in m_answers, and sends
// what overlapAnswers makes of them as one reply. loadBusParameters and busParametersText read and
// write the same section format, and Bus::store rewrites the whole file whenever one board saves.
BusLoadResult loadBusParameters(const QString &path, int count)
{
    std::vector<Parameters> boards(static_cast<std::size_t>(count));
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return {boards, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};

    static const QRegularExpression header(QStringLiteral("^\\[board ([0-9]+)\\]$"));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int section = 0; // 1-based; 0 before the first header
    QByteArray text;
    // Parses the text gathered for the open section, so it has to run at the next header and once
    // more after the last line. A repeated section replaces the earlier one's result.
    const auto finish = [&]() -> QString {
        if (section == 0)
            return {};
        const LoadResult r = parseParameters(text);
        if (!r.parameters)
            return QStringLiteral("[board %1] %2").arg(section).arg(r.error);
        boards[static_cast<std::size_t>(section - 1)] = *r.parameters;
        return {};
    };
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const QRegularExpressionMatch m = header.match(QString::fromLatin1(line));
        if (!m.hasMatch()) {
            if (section == 0 && !line.isEmpty() && !line.startsWith('#'))
                return {std::nullopt, QStringLiteral("a line before the first [board K]: %1")
                                          .arg(QString::fromUtf8(line))};
            text += line + '\n';
            continue;
        }
        if (const QString error = finish(); !error.isEmpty())
            return {std::nullopt, error};
        // toInt gives 0 for a number too large for an int, so the range test below turns that away
        // too.
        section = m.captured(1).toInt();
        if (section < 1 || section > count)
            return {std::nullopt, QStringLiteral("section [board %1], but --ids names %2 boards")
                                      .arg(m.captured(1))
                                      .arg(count)};
        text.clear();
    }
    if (const QString error = finish(); !error.isEmpty())
        return {std::nullopt, error};
    return {boards, {}};
}

QByteArray busParametersText(const std::vector<Parameters> &boards)
{
    QByteArray text = "# pelx-board-sim stored parameters, one section per board of --ids\n";
    for (std::size_t i = 0; i < boards.size(); ++i)
        text += "[board " + QByteArray::number(i + 1) + "]\n" + parametersText(boards[i]);
    return text;
}

// FF EF 01 and FF EF 02 give FF EF 01 02: the second starts at index 1, where EF AND FF is EF,
// then 01 AND EF is 01, and its last byte meets the idle line. Empty answers take no delay.
QByteArray overlapAnswers(const std::vector<QByteArray> &answers)
{
    QByteArray line;
    qsizetype start = 0;
    for (const QByteArray &a : answers) {
        if (a.isEmpty())
            continue;
        if (line.size() < start + a.size())
            line.append(start + a.size() - line.size(), '\xFF'); // the idle line
        for (qsizetype i = 0; i < a.size(); ++i)
            line[start + i] = static_cast<char>(line[start + i] & a[i]);
        ++start;
    }
    return line;
}

// m_answers gets its full size first because each board's sink writes to its own index. The boards
// also have this object as parent, but the unique_ptrs are destroyed before the QObject base, so
// none is deleted twice.
Bus::Bus(const std::vector<Parameters> &boards, QString statePath, ReplyLine &line, QObject *parent)
    : QObject(parent), m_statePath(std::move(statePath)), m_line(line), m_saved(boards),
      m_answers(boards.size())
{
    for (std::size_t i = 0; i < boards.size(); ++i) {
        Board::ParameterStore store;
        if (!m_statePath.isEmpty())
            store = [this, i](const Parameters &p) { return this->store(i, p); };
        m_boards.push_back(std::make_unique<Board>(
            boards[i], store, [this, i](const QByteArray &reply) { m_answers[i] += reply; }, this));
    }
}

QString Bus::store(std::size_t index, const Parameters &p)
{
    // Works on a copy, so a failed write leaves m_saved matching the file. Other boards contribute
    // their last saved values, not their current ones: an unsaved speed on board 1 stays out when
    // board 2 saves.
    std::vector<Parameters> saved = m_saved;
    saved[index] = p;
    QSaveFile file(m_statePath);
    const QByteArray text = busParametersText(saved);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    m_saved = saved;
    return {};
}

void Bus::receive(QByteArrayView bytes)
{
    // One byte at a time: every board completes a frame on the same byte, so what they answer
    // after one byte are answers to the same frame, sent at the same time.
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        for (std::unique_ptr<Board> &b : m_boards)
            b->receive(bytes.sliced(at, 1));
        const auto answering = std::count_if(m_answers.begin(), m_answers.end(),
                                             [](const QByteArray &a) { return !a.isEmpty(); });
        if (answering == 0)
            continue;
        if (answering > 1)
            logLine(QStringLiteral("bus: %1 boards answer at once; their answers overlap")
                        .arg(answering));
        m_line.send(overlapAnswers(m_answers));
        // Emptied after each send, or the next byte would send the same answers again; clearing
        // the strings keeps one slot per board.
        for (QByteArray &a : m_answers)
            a.clear();
    }
}

} // namespace pelx::sim
