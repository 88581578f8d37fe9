// SPDX-License-Identifier: MIT
// The board operations of a Python Board: each one pelx::Board's, with the checks pelx makes
// of its arguments before anything is sent, and the parameter files read and written as pelx
// reads and writes them.

#include "boardport.h"

#include "argumentchecks.h"
#include "atomicfile.h"
#include "restorefile.h"

#include <stdexcept>
#include <utility>

namespace pelx::python {

namespace {

// Whether an operation's answer is the parameter block, for the shortest timeout.
constexpr bool kBlock = true;
constexpr bool kShort = false;

// The motions and the outputs by the names the module gives them, which are pelx's commands.
const std::pair<const char *, Motion> kMotions[] = {
    {"run", Motion::Run},
    {"stop", Motion::Stop},
    {"forward", Motion::Forward},
    {"reverse", Motion::Reverse},
};
const std::pair<const char *, Output> kOutputs[] = {
    {"led", Output::Led},
    {"oc1", Output::Oc1},
    {"oc2", Output::Oc2},
    {"oc3", Output::Oc3},
};

// Exact, case-sensitive lookup in one of the tables above. An unknown name throws
// std::invalid_argument, not a Failure, and the callers look up before they call result(), so
// nothing has been asked of the board by then.
template <class T, std::size_t N>
T named(const std::pair<const char *, T> (&table)[N], const QString &name)
{
    for (const auto &[key, value] : table)
        if (name == QLatin1String(key))
            return value;
    throw std::invalid_argument("no such command: " + name.toStdString());
}

} // namespace

// Runs `ask` on the Board through operate() and keeps its whole result in `r`, while operate()
// itself is handed just `r.problem`. The result type follows from what `ask` returns, so that type
// needs a default constructor and a `problem` member; callers then pick the field they want, such
// as `.reply` or `.inputs`.
template <class Ask> auto BoardPort::result(const QString &name, bool readsBlock, Ask ask)
{
    decltype(ask(std::declval<Board &>())) r;
    operate(name, readsBlock, [&](Board &board) {
        r = ask(board);
        return r.problem;
    });
    return r;
}

QByteArray BoardPort::move(const QString &name)
{
    const Motion motion = named(kMotions, name);
    return result(name, kShort, [motion](Board &board) { return board.move(motion); }).reply;
}

QByteArray BoardPort::queryDone()
{
    return result(QStringLiteral("done"), kShort, [](Board &board) { return board.queryDone(); })
        .reply;
}

QByteArray BoardPort::setOutput(const QString &name, bool on)
{
    const Output output = named(kOutputs, name);
    return result(name, kShort, [output, on](Board &board) { return board.setOutput(output, on); })
        .reply;
}

InputStates BoardPort::readInputs()
{
    return result(QStringLiteral("inputs"), kShort, [](Board &board) { return board.readInputs(); })
        .inputs;
}

ParameterValues BoardPort::readParameters()
{
    return readParameters(QStringLiteral("read"));
}

ParameterValues BoardPort::readParameters(const QString &operation)
{
    return result(operation, kBlock, [](Board &board) { return board.readParameters(); }).values;
}

ParameterValues BoardPort::set(const QList<std::pair<QString, GivenValue>> &given, bool save)
{
    GivenSettings values;
    for (const auto &[name, value] : given) {
        // `values` holds the settings accepted so far, so each is checked together with those
        // before it, and the first problem ends the call before the board is asked.
        const auto checked = CheckSetting(name, value, values);
        if (const Problem *problem = std::get_if<Problem>(&checked))
            throw refusal(*problem);
        values << std::get<std::pair<ParameterKey, double>>(checked);
    }
    if (const std::optional<Problem> problem = CheckSettings(values, RangeWords::WithValue))
        throw refusal(*problem);
    const std::optional<RoundedValue> rounded = RoundedStepAngle(values);
    const ChangeResult r = result(QStringLiteral("set"), kBlock,
                                  [&](Board &board) { return board.set(values, save); });
    // Added after the operation and put in front, so it comes before the operation's own notices;
    // when result() throws, it is not added.
    if (rounded)
        m_notices.prepend(RoundedText(*rounded));
    // Without a read-back the caller gets default values, not the ones it asked for.
    return r.readBack.value_or(ParameterValues{});
}

ParameterValues BoardPort::backup(const QString &path)
{
    if (path.isEmpty())
        throw refused(QStringLiteral("backup takes a file name: nothing sent to ID %1").arg(m_id));
    cli::AtomicFile file(path);
    // Prepared before the board is asked, so an unwritable path ends the call without a request.
    if (const auto unwritable = file.prepare())
        throw Failure(unwritable->refused ? Failure::Kind::Refused : Failure::Kind::Other,
                      QStringLiteral("%1: nothing sent to ID %2").arg(unwritable->message).arg(m_id),
                      {}, m_id);
    const ParameterValues values = readParameters(QStringLiteral("backup"));
    // Reached only when the read succeeded; a throw from readParameters() leaves before anything
    // is committed.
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
    const ChangeResult r = result(QStringLiteral("restore"), kBlock, [&](Board &board) {
        // Board::restore() takes withId before save, the reverse of this method's order; both are
        // bool, so a swap would compile unnoticed.
        return board.restore(wanted, withId, save);
    });
    ParameterValues readBack = r.readBack.value_or(ParameterValues{});
    if (r.newId) // the block was read back before the board took its new ID
        readBack.deviceId = *r.newId;
    return readBack;
}

int BoardPort::readId()
{
    return result(QStringLiteral("read_id"), kShort, [](Board &board) { return board.readId(); })
        .id;
}

int BoardPort::setId(int newId, bool force)
{
    if (auto checked = CheckNewId(QString::number(newId));
        auto *problem = std::get_if<Problem>(&checked))
        throw refusal(*problem);
    result(QStringLiteral("set_id"), kShort,
           [&](Board &board) { return board.setId(newId, force); });
    // m_id is read after the operation has ended, so this is the ID the port holds then, not the
    // argument echoed.
    return m_id;
}

QList<int> BoardPort::beginScan(const QList<int> &ids)
{
    const auto checked = CheckScanIds(ids);
    if (const Problem *problem = std::get_if<Problem>(&checked))
        throw refusal(*problem);
    // A scan is beginScan(), scanId() for each ID, then endScan(). m_scan and m_scanned carry it
    // from call to call, so both start empty here; a refused ID list throws above and leaves the
    // earlier scan's state alone.
    m_scan = {};
    m_scanned.clear();
    if (m_open)
        m_thread.run([this] { m_board->beginScan(); });
    return std::get<QList<int>>(checked);
}

QList<ScanStep> BoardPort::scanId(int id)
{
    if (auto checked = CheckScanIds({id}); auto *problem = std::get_if<Problem>(&checked))
        throw refusal(*problem);
    QList<ScanStep> steps;
    operate(QStringLiteral("scan"), kBlock, [&](Board &board) {
        board.tally(m_scan, board.scanId(id), [&](const ScanStep &s) { steps << s; });
        // m_scan gathers over the whole scan, so the problem given to operate() is the scan's, not
        // just this ID's.
        return m_scan.problem;
    });
    // Skipped when operate() throws, so endScan() lists only IDs whose call went through.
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
            // Stretches the run while the next ID is one higher: 3, 4, 5, 9 becomes "3-5, 9". The
            // order asked counts, so 5, 4 stays "5, 4".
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
