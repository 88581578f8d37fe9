// SPDX-License-Identifier: MIT
// The operations that change the board's values: set, restore, and the steps they share
// (sending settings, the read-back that compares, SaveParameters, SetId).

#include "board.h"

#include "argumentchecks.h"
#include "commandhandlers.h"
#include "refusaltext.h"

namespace pelx {

// The three phases run in a fixed order: read the block, send what differs, read back. Any problem
// returns the result as filled so far, so a caller can tell from `before`, `sent` and `readBack`
// how far the run got.
ChangeResult Board::set(const QList<std::pair<ParameterKey, double>> &given, bool save)
{
    ChangeResult result;
    if ((result.problem = CheckSettings(given)))
        return result;
    const BlockResult current = readParameters();
    if ((result.problem = current.problem))
        return result;
    result.before = current.values;
    // Starting from the board's own values keeps each parameter that `given` does not name as it
    // is; `before` stays untouched for the caller.
    result.wanted = current.values;
    for (const auto &[key, value] : given)
        SetValue(result.wanted, key, value);

    QList<ParameterCommand> settings;
    // Frames are compared, not values: a value that differs from the board's but encodes to the
    // same frame counts as unchanged and is not sent.
    for (const ParameterCommand s : AllSettings())
        if (SettingFrame(s, result.wanted) != SettingFrame(s, current.values))
            settings << s;
    // An empty list does not end the run: sendSettings then has nothing to send, but verify still
    // reads the block again, and with `save` SaveParameters still goes out.
    if (settings.isEmpty())
        changed(ChangeStep::NothingToChange);
    if ((result.problem = sendSettings(QStringLiteral("set"), settings, result)) ||
        (result.problem = verify(result)))
        return result;
    // The parameter `save` hides the method of the same name, hence `this->`.
    if (save)
        result.problem = this->save(result);
    return result;
}

ChangeResult Board::restore(const ParameterValues &wanted, bool withId, bool save)
{
    ChangeResult result;
    result.wanted = wanted;
    const int newId = static_cast<int>(wanted.deviceId);
    if (withId) {
        // SetId reaches every board on the line; check before anything is sent.
        if (IsIdentityCode(newId)) {
            result.problem = Problem{Problem::Kind::Refused, IdentityCodeText(newId), {}, {}};
            return result;
        }
        // SetId carries no address, so with several boards on the line all of them would end up
        // with the same ID. This has to be ruled out before the first setting goes out, not just
        // before SetId.
        IdResult probe = probeId();
        if (probe.problem) {
            probe.problem->message.prepend(QStringLiteral("--with-id refused, nothing sent: "));
            result.problem = probe.problem;
            return result;
        }
        // Settings go to m_id, but SetId would reach whichever board is there. With m_id 1 and a
        // board answering 7, the message reads "has ID 7, not 1: nothing sent (use --id 7)".
        if (probe.id != m_id) {
            result.problem = Problem{Problem::Kind::WrongAnswer,
                                     QStringLiteral("the board on the line has ID %1, not %2: "
                                                    "nothing sent (use --id %1)")
                                         .arg(probe.id)
                                         .arg(m_id),
                                     {},
                                     {}};
            return result;
        }
    }
    // The board must answer before anything is changed: a wrong ID or a silent line then fails
    // with nothing sent.
    const BlockResult before = readParameters();
    if ((result.problem = before.problem)) {
        result.problem->after << QStringLiteral("nothing was sent");
        return result;
    }
    result.before = before.values;
    // Unlike set, this sends each setting even where the board already holds the value.
    const QList<ParameterCommand> all(AllSettings().begin(), AllSettings().end());
    if ((result.problem = sendSettings(QStringLiteral("restore"), all, result)) ||
        (result.problem = verify(result)))
        return result;
    // The ID changes only after the settings are verified, because they and the read-back are
    // addressed to the old m_id. It comes before the save, which then goes to the new ID. When the
    // board already has the wanted ID, SetId is skipped and `result.newId` stays empty.
    if (withId && newId != m_id && (result.problem = changeId(newId, &result)))
        return result;
    if (save)
        result.problem = this->save(result);
    return result;
}

// Sends the settings in list order and stops at the first one whose answer is judged a problem.
// `operation` only words the message.
std::optional<Problem> Board::sendSettings(const QString &operation,
                                           const QList<ParameterCommand> &settings,
                                           ChangeResult &result)
{
    for (const ParameterCommand s : settings) {
        const Request request{SettingName(s), m_id};
        const Answer a =
            askRetrying(request, [&](Module1 &m) { return SendSetting(m, s, result.wanted); });
        // This records that the frame went out, not that it was answered, so the setting that
        // fails can be in `sent` too.
        if (a.sent.sent() && !result.sent.contains(SettingName(s)))
            result.sent << SettingName(s);
        // An interrupt is tested first, since an interrupted wait may also have no chunks and
        // would otherwise be reported as a board that went away. An answer that did arrive but was
        // judged bad gives "stopped".
        if (std::optional<Problem> problem = judge(request, a)) {
            const QString cause =
                problem->kind == Problem::Kind::Interrupted
                    ? QStringLiteral("interrupted during %1").arg(operation)
                : problem->kind == Problem::Kind::PortFailed || a.chunks.isEmpty()
                    ? QStringLiteral("the board went away during %1").arg(operation)
                    : QStringLiteral("%1 stopped").arg(operation);
            // With settings A, B, C and a bad answer to B, `sent` is A, B and `notSent` is C; had
            // B's frame never gone out, B would be listed here as well.
            for (const ParameterCommand other : settings)
                if (!result.sent.contains(SettingName(other)))
                    result.notSent << SettingName(other);
            problem->after << QStringLiteral("%1: sent %2, not sent %3")
                                  .arg(cause,
                                       result.sent.isEmpty() ? QStringLiteral("nothing")
                                                             : result.sent.join(u", "),
                                       result.notSent.isEmpty() ? QStringLiteral("nothing")
                                                                : result.notSent.join(u", "));
            return problem;
        }
        changed(ChangeStep::Sent, static_cast<int>(s));
    }
    return std::nullopt;
}

std::optional<Problem> Board::verify(ChangeResult &result)
{
    const BlockResult board = readParameters();
    if (board.problem)
        return board.problem;
    // Stored before the comparison, so the caller has the read-back even when it differs.
    result.readBack = board.values;
    result.mismatches = Differences(result.wanted, board.values);
    // Each differing value is told by a notice; the returned problem carries only their number.
    for (const ParameterKey key : result.mismatches)
        notice(QStringLiteral("the board did not take %1: sent %2, it reports %3")
                   .arg(KeyName(key), ValueText(result.wanted, key), ValueText(board.values, key)));
    if (!result.mismatches.isEmpty())
        return Problem{Problem::Kind::WrongAnswer,
                       QStringLiteral("read-back differs in %1 of the values sent")
                           .arg(result.mismatches.size()),
                       {},
                       {}};
    changed(ChangeStep::Verified);
    return std::nullopt;
}

std::optional<Problem> Board::save(ChangeResult &result)
{
    const Request request{QStringLiteral("SaveParameters"), m_id};
    const Answer a = askRetrying(request, [](Module1 &m) { return m.SendSave(); });
    // False from here on means tried but not acknowledged; an empty `saved` means the run never
    // got to this step.
    result.saved = false;
    if (std::optional<Problem> problem = judge(request, a)) {
        problem->after << QStringLiteral("the values are in the board but may not be stored");
        return problem;
    }
    result.saved = true;
    changed(ChangeStep::Saved);
    return std::nullopt;
}

// `result` may be null, for a caller that keeps no ChangeResult. m_id changes only once a board
// has reported the new ID.
std::optional<Problem> Board::changeId(int newId, ChangeResult *result)
{
    const int oldId = m_id;
    // The sender is handed only the module, so the new ID must be set in the link before the
    // request goes out.
    m_link.setDeviceIdText(QString::number(newId));
    // SetId carries no address: every board takes it.
    const Request request{QStringLiteral("SetId %1 (every board)").arg(newId), std::nullopt};
    // SetId goes through ask directly instead of askRetrying, so its tries are started here.
    firstTry();
    const Answer a = ask(request, &SendNewId);
    if (result && a.sent.sent())
        result->sent << QStringLiteral("SetId");
    std::optional<Problem> problem = judge(request, a);
    if (!problem) {
        // An accepted answer alone is not enough. ReadId needs no address, so it finds the board
        // whether or not it took the new ID.
        IdResult probe = probeId();
        if (probe.problem) {
            probe.problem->message.prepend(QStringLiteral("the new ID could not be checked: "));
            problem = probe.problem;
        } else if (probe.id != newId) {
            problem = Problem{
                Problem::Kind::WrongAnswer,
                QStringLiteral("the board reports ID %1 after SetId %2").arg(probe.id).arg(newId),
                {},
                {}};
        }
    }
    if (problem) {
        // Only the link's ID text is put back; no frame is sent to undo SetId, so after a failed
        // check the board may already have the new ID.
        m_link.setDeviceIdText(QString::number(oldId));
        return problem;
    }
    // Later requests, such as restore's SaveParameters, are addressed to the new ID.
    m_id = newId;
    if (result)
        result->newId = newId;
    changed(ChangeStep::IdChanged, newId);
    return std::nullopt;
}

} // namespace pelx
