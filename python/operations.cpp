// SPDX-License-Identifier: MIT
// The board operations of a Python Board: each one pelx::Board's, with the checks pelx makes
// of its arguments before anything is sent, and the parameter files read and written as pelx
// reads and writes them.

#include "boardport.h"

#include "argumentchecks.h"
#include "atomicfile.h"
#include "commandcodes.h"
#include "fieldconversions.h"
#include "linetime.h"
#include "refusaltext.h"
#include "restorefile.h"

#include <cmath>
#include <utility>

namespace pelx::python {

namespace {

constexpr int kBlockBytes = code::kParameterBlockSize;
constexpr int kShortBytes = kShortAnswerBytes;

// The given value as the board's number, checked as `pelx set` checks its KEY=VALUE
// arguments: a key of the parameter file but the ID, the direction by its word, a finite number
// and, but for the step angle, a whole one; or why it is not one. The range is the board
// operation's own check.
std::variant<std::pair<ParameterKey, double>, QString> checkedValue(const QString &name,
                                                                    const GivenValue &given)
{
    const std::optional<ParameterKey> key = KeyFromName(name);
    if (!key) {
        QStringList keys;
        for (const ParameterKey k : AllParameterKeys())
            if (k != ParameterKey::DeviceId)
                keys << KeyName(k);
        return QStringLiteral("unknown key '%1': the keys are %2")
            .arg(name, keys.join(QStringLiteral(", ")));
    }
    if (*key == ParameterKey::DeviceId)
        return QStringLiteral("the ID is changed with set_id(), not set()");
    if (*key == ParameterKey::Direction) {
        const QString *word = std::get_if<QString>(&given);
        if (!word || (*word != QLatin1String("forward") && *word != QLatin1String("reverse")))
            return QStringLiteral("direction takes 'forward' or 'reverse', not '%1'")
                .arg(word ? *word : DecimalText(std::get<double>(given)));
        return std::pair{*key, *word == QLatin1String("forward") ? 1.0 : 0.0};
    }
    const double *number = std::get_if<double>(&given);
    if (!number)
        return QStringLiteral("%1 takes a number, not '%2'").arg(name, std::get<QString>(given));
    if (!std::isfinite(*number))
        return QStringLiteral("%1: %2 is not a number the board takes")
            .arg(name, QString::number(*number));
    if (*key != ParameterKey::StepAngle && *number != std::floor(*number))
        return QStringLiteral("%1: %2 must be a whole number").arg(name, DecimalText(*number));
    return std::pair{*key, *number};
}

} // namespace

template <class Ask> auto BoardPort::result(int answerBytes, Ask ask)
{
    decltype(ask(std::declval<Board &>())) r;
    operate(answerBytes, [&](Board &board) {
        r = ask(board);
        return r.problem;
    });
    return r;
}

QByteArray BoardPort::move(Motion motion)
{
    return result(kShortBytes, [motion](Board &board) { return board.move(motion); }).reply;
}

QByteArray BoardPort::queryDone()
{
    return result(kShortBytes, [](Board &board) { return board.queryDone(); }).reply;
}

QByteArray BoardPort::setOutput(Output output, bool on)
{
    return result(kShortBytes, [output, on](Board &board) { return board.setOutput(output, on); })
        .reply;
}

InputStates BoardPort::readInputs()
{
    return result(kShortBytes, [](Board &board) { return board.readInputs(); }).inputs;
}

ParameterValues BoardPort::readParameters()
{
    return result(kBlockBytes, [](Board &board) { return board.readParameters(); }).values;
}

ParameterValues BoardPort::set(const QList<std::pair<QString, GivenValue>> &given, bool save)
{
    QList<std::pair<ParameterKey, double>> values;
    for (const auto &[name, value] : given) {
        const auto checked = checkedValue(name, value);
        if (const QString *why = std::get_if<QString>(&checked))
            throw refused(QStringLiteral("%1: nothing sent to ID %2").arg(*why).arg(m_id));
        values << std::get<std::pair<ParameterKey, double>>(checked);
    }
    // The range check names the key; the value that failed it is added.
    if (std::optional<Problem> problem = CheckSettings(values)) {
        for (const auto &[key, value] : values)
            if (problem->message.startsWith(KeyName(key) + QStringLiteral(" out of range")))
                problem->message.insert(KeyName(key).size(), u' ' + DecimalText(value));
        throw refused(QStringLiteral("%1 to ID %2").arg(problem->message).arg(m_id));
    }
    return result(kBlockBytes, [&](Board &board) { return board.set(values, save); })
        .readBack.value_or(ParameterValues{});
}

ParameterValues BoardPort::backup(const QString &path)
{
    if (path.isEmpty())
        throw refused(QStringLiteral("backup takes a file name: nothing sent to ID %1").arg(m_id));
    if (const auto bad = cli::AtomicFile::NotRegular(path))
        throw refused(
            QStringLiteral("cannot write %1: %2: nothing sent to ID %3").arg(path, *bad).arg(m_id));
    // Made before the board is asked, so that a folder that cannot be written sends nothing.
    cli::AtomicFile file(path);
    if (const auto error = file.open())
        throw Failure(Failure::Kind::Other,
                      QStringLiteral("cannot write %1: %2: nothing sent to ID %3")
                          .arg(path, *error)
                          .arg(m_id),
                      {}, m_id);
    const ParameterValues values = readParameters();
    if (const auto error = file.commit(BackupText(values, m_device, m_id)))
        throw Failure(Failure::Kind::Other,
                      QStringLiteral("cannot write %1: %2 (the file is as it was; read from ID %3)")
                          .arg(path, *error)
                          .arg(m_id),
                      {}, m_id);
    return values;
}

ParameterValues BoardPort::restore(const QString &path, bool save, bool withId)
{
    const auto file = ReadRestoreFile(path, QStringLiteral("nothing sent to ID %1").arg(m_id));
    if (const QString *why = std::get_if<QString>(&file))
        throw refused(*why);
    const ParameterValues wanted = std::get<ParameterValues>(file);
    const ChangeResult r =
        result(kBlockBytes, [&](Board &board) { return board.restore(wanted, withId, save); });
    ParameterValues readBack = r.readBack.value_or(ParameterValues{});
    if (r.newId) // the block was read back before the board took its new ID
        readBack.deviceId = *r.newId;
    return readBack;
}

int BoardPort::readId()
{
    return result(kShortBytes, [](Board &board) { return board.readId(); }).id;
}

int BoardPort::setId(int newId, bool force)
{
    result(kShortBytes, [&](Board &board) { return board.setId(newId, force); });
    return m_id;
}

void BoardPort::beginScan()
{
    m_scan = {};
    m_scanned.clear();
    if (m_open)
        m_thread.run([this] { m_board->beginScan(); });
}

QList<ScanStep> BoardPort::scanId(int id)
{
    if (id < 0 || id > 255 || IsIdentityCode(id))
        throw refused(QStringLiteral("ID %1 cannot be scanned (0 to 255, but 189 and 190): "
                                     "nothing sent")
                          .arg(id));
    QList<ScanStep> steps;
    operate(kBlockBytes, [&](Board &board) {
        board.tally(m_scan, board.scanId(id), [&](const ScanStep &s) { steps << s; });
        return m_scan.problem;
    });
    m_scanned << id;
    return steps;
}

void BoardPort::endScan()
{
    std::optional<Problem> problem = ScanVerdict(m_scan);
    if (!problem)
        return;
    if (problem->kind == Problem::Kind::NoAnswer) {
        // The IDs asked, as pelx --ids writes them: "0-188, 191-255".
        QStringList runs;
        for (qsizetype k = 0; k < m_scanned.size();) {
            qsizetype end = k;
            while (end + 1 < m_scanned.size() && m_scanned[end + 1] == m_scanned[end] + 1)
                ++end;
            runs << (end == k ? QString::number(m_scanned[k])
                              : QStringLiteral("%1-%2").arg(m_scanned[k]).arg(m_scanned[end]));
            k = end + 1;
        }
        problem->message += QStringLiteral(" IDs %1").arg(runs.join(QStringLiteral(", ")));
    }
    throw failure(*problem);
}

} // namespace pelx::python
