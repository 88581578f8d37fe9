// SPDX-License-Identifier: MIT
#include "program.h"

#include "argumentchecks.h"
#include "connect.h"
#include "interrupts.h"
#include "linetime.h"
#include "parametertable.h"
#include "refusaltext.h"
#include "settings.h"
#include "terminal.h"

#include <QJsonDocument>

namespace pelx::cli {

namespace {

// The signal caught, by name, or empty while none has come: the board's interrupt check.
QString pendingInterruptName()
{
    // The two calls agree even if a signal arrives between them: the handler stores only the first
    // signal and nothing sets it back to 0.
    return PendingInterrupt() ? QString::fromLatin1(SignalName(PendingInterrupt())) : QString();
}

// The words a set or restore prints for each step it reaches.
QString stepText(ChangeStep step, int value)
{
    // What value holds depends on the step: a ParameterCommand for Sent, the ID for IdChanged, and
    // nothing that is used for the rest.
    switch (step) {
    case ChangeStep::NothingToChange:
        return QStringLiteral("nothing to change");
    case ChangeStep::Sent:
        return QStringLiteral("sent %1").arg(SettingName(static_cast<ParameterCommand>(value)));
    case ChangeStep::Verified:
        return QStringLiteral("verified");
    case ChangeStep::IdChanged:
        return QStringLiteral("id %1").arg(value);
    case ChangeStep::Saved:
        return QStringLiteral("saved");
    }
    return {};
}

} // namespace

// The callbacks capture this, so the object must stay at one address while the board can call
// them. Both streams must outlive it, as main ensures by declaring them first. The clock started
// here is the zero point of the trace times.
Program::Program(QTextStream &out, QTextStream &err) : m_out(out), m_err(err)
{
    m_clock.start();
    m_board.setCallbacks({
        .trace = [this](const QString &text) { trace(text); },
        .notice = [this](const QString &text) { message(text); },
        .changed = [this](ChangeStep step, int value) { data(stepText(step, value)); },
    });
    m_board.setInterruptCheck(&pendingInterruptName);
}

void Program::write(QTextStream &stream, const QString &text)
{
    // Flushed at each write, so that lines sent to stdout and stderr come out in the order they
    // were written and a reader on a pipe gets each one at once.
    stream << text;
    stream.flush();
}

// Carries one invocation from its arguments to the exit status. The command and the helpers it
// calls fill m_json on the way, and it is written once at the end, so a failed run yields a
// document too.
int Program::run(const QStringList &arguments)
{
    if (const auto error = ParseArguments(arguments, m_inv)) {
        write(m_err, QStringLiteral("pelx: %1\n").arg(*error));
        // An option the parser refused may stand before --json, which is then not read yet.
        if (m_inv.json || arguments.contains(QStringLiteral("--json")) ||
            arguments.contains(QStringLiteral("-j"))) {
            QJsonObject json{{QStringLiteral("ok"), false},
                             {QStringLiteral("status"), kExitUsage},
                             {QStringLiteral("error"), *error}};
            json.insert(u"command", m_inv.command.isEmpty() ? QJsonValue() : m_inv.command);
            int id = 0;
            // The condition is evaluated first and sets id, so the number is used only when the
            // text is a whole number from 0 to kLastId; otherwise the document has null.
            json.insert(u"id",
                        WholeNumberProblem(m_inv.idText, 0, kLastId, &id) ? QJsonValue() : id);
            write(m_out, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) +
                             u'\n');
        }
        return kExitUsage;
    }
    if (m_inv.version) {
        write(m_out, QStringLiteral("pelx %1\n").arg(QStringLiteral(PELX_VERSION)));
        return kExitDone;
    }
    if (m_inv.help) {
        // Null when no known command was named, which selects the general help.
        const CommandInfo *c = FindCommand(m_inv.command);
        write(m_out, c ? CommandHelp(*c) : GeneralHelp());
        return kExitDone;
    }

    m_json.insert(u"command", m_inv.command);
    // Null until checkDeviceId() has accepted an address, so the key is present even when the run
    // fails before that.
    m_json.insert(u"id", QJsonValue());
    m_board.setTimeout(m_inv.timeout);
    m_board.setRetries(m_inv.retries);
    m_board.setOnce(m_inv.once);
    int status = execute();
    // A signal that came too late to stop the command still has to show in the status. A run that
    // already failed keeps its own status and error.
    if (status == kExitDone && PendingInterrupt())
        status = fail(kExitSignalBase + PendingInterrupt(),
                      QStringLiteral("interrupted by %1 after the last answer")
                          .arg(pendingInterruptName()));
    // Set only now, because the interrupt check above can still turn a finished run into a failed
    // one.
    m_json.insert(u"status", status);
    m_json.insert(u"ok", status == kExitDone);
    if (const int retries = m_board.retriesTaken()) {
        m_json.insert(u"retries", retries);
        // Only a run that got there in the end shows that answers were lost or garbled on the
        // way; a failure says itself what did not come.
        if (status == kExitDone)
            note(QStringLiteral("%1 %2 needed: the line loses or garbles answers")
                     .arg(retries)
                     .arg(retries == 1 ? QStringLiteral("retry") : QStringLiteral("retries")));
    }
    // The commands that can take the block once say whether what they report was checked
    // against a second copy.
    if (QLatin1String(FindCommand(m_inv.command)->options).contains(QLatin1String("once"))) {
        m_json.insert(u"verified", status == kExitDone && !m_inv.once);
        if (m_inv.once && status == kExitDone)
            note(QStringLiteral("--once: the parameter block was taken once, not checked against "
                                "a second copy, so a value garbled on the line can pass"));
    }
    // A command that got as far as saving has set the key itself; this fills in false when --save
    // was asked for and the run ended earlier.
    if (m_inv.save && !m_json.contains(u"saved"))
        m_json.insert(u"saved", false);
    if (m_inv.json)
        write(m_out, QString::fromUtf8(QJsonDocument(m_json).toJson(QJsonDocument::Compact)) +
                         u'\n');
    return status;
}

int Program::execute()
{
    // The lookup is dereferenced unchecked, so the name must be one the command table holds.
    const CommandInfo &command = *FindCommand(m_inv.command);
    // Arguments are checked before the port is opened, so a usage error sends nothing. The
    // commands whose arguments vary (KEY=VALUE..., on|off) check their own.
    const QLatin1String arguments(command.arguments);
    if (!arguments.endsWith(QLatin1String("...")) && arguments != QLatin1String("on|off")) {
        // An empty pattern means no argument, any other exactly one. RunSetId relies on such a
        // count when it takes arguments.first() without looking.
        const qsizetype wanted = arguments.isEmpty() ? 0 : 1;
        if (m_inv.arguments.size() != wanted)
            return fail(kExitUsage, QStringLiteral("%1 takes %2 (see pelx %1 --help)")
                                        .arg(m_inv.command, wanted == 0
                                                                ? QStringLiteral("no arguments")
                                                                : QString(arguments)));
    }
    // Here as in the other checks, 0 means go on and anything else is the exit status to return.
    if (const int s = checkDeviceId())
        return s;
    return command.run(*this);
}

int Program::checkDeviceId()
{
    const auto id = CheckAddress(m_inv.idText);
    if (const Problem *problem = std::get_if<Problem>(&id))
        return fail(*problem);
    m_board.setAddress(std::get<int>(id));
    m_json.insert(u"id", std::get<int>(id));
    return kExitDone;
}

// Called by a command once its own arguments have passed. The order matters: the name is checked
// before anything is opened, the RTS choice is set before Connect(), and the timeout is judged
// last, against the connected line.
int Program::openPort()
{
    if (const int s = check(CheckPortName(m_inv.port, QProcessEnvironment::systemEnvironment())))
        return s;
    m_comm.setRtsToggle(m_inv.rtsToggle);
    const ConnectResult r = Connect(m_comm, m_inv.port);
    // Recorded before the result is checked, so that the document of a failed connection also
    // tells which device was tried.
    m_json.insert(u"port", r.device);
    if (const int s = check(ConnectProblem(r, m_inv.port)))
        return s;
    trace(QStringLiteral("opened %1 at %2").arg(r.device, QString::fromLatin1(kLineSettings)));
    // Tried on all the same: a converter that switches by itself does not need it.
    if (m_comm.rtsKeying() == SerialLine::RtsKeying::Unavailable)
        message(QStringLiteral("--rts-toggle: %1 cannot switch RTS, so a converter switched by "
                               "RTS sends nothing")
                    .arg(r.device));
    return checkTimeout();
}

int Program::checkTimeout()
{
    // Recorded before the check, so a refused timeout appears in the document beside the error.
    m_json.insert(u"timeout_ms", static_cast<qint64>(m_inv.timeout.count()));
    return check(CheckTimeoutFor(m_inv.timeout, m_inv.command,
                                 FindCommand(m_inv.command)->readsBlock, m_comm));
}

int Program::StatusOf(const Problem &problem)
{
    switch (problem.kind) {
    case Problem::Kind::NoAnswer:
    case Problem::Kind::WrongAnswer:
        return kExitBoard;
    case Problem::Kind::Refused:
        return kExitUsage;
    case Problem::Kind::PortFailed:
        return kExitPort;
    case Problem::Kind::Interrupted:
        // Reads the signal again instead of carrying it in the problem: SIGTERM, 15 on Linux,
        // gives kExitSignalBase + 15.
        return kExitSignalBase + PendingInterrupt();
    }
    // Reached only by a value outside the enumeration, which then counts as a board failure and
    // not as success.
    return kExitBoard;
}

int Program::fail(int status, const QString &text)
{
    // The first failure is kept as the document's error, since later ones tend to follow from it.
    // Each of them is still printed.
    if (!m_json.contains(u"error"))
        m_json.insert(u"error", text);
    message(text);
    return status;
}

int Program::fail(const Problem &problem)
{
    const int status = fail(StatusOf(problem), problem.message);
    // The additional lines go to stderr only; the document's error holds just the main message.
    for (const QString &line : problem.after)
        message(line);
    return status;
}

// Lets a caller write "if (const int s = check(...)) return s;": no problem gives kExitDone, which
// must therefore be 0.
int Program::check(const std::optional<Problem> &problem)
{
    return problem ? fail(*problem) : kExitDone;
}

void Program::message(const QString &text)
{
    write(m_err, QStringLiteral("pelx: %1\n").arg(text));
}

void Program::note(const QString &text)
{
    if (!m_inv.quiet)
        message(text);
}

void Program::data(const QString &text)
{
    // With --json, stdout carries the document alone, so the lines meant for people are dropped,
    // or a JSON parser would stumble over them.
    if (!m_inv.json)
        write(m_out, text + u'\n');
}

void Program::trace(const QString &text)
{
    // Nanoseconds become milliseconds with one decimal, padded to nine characters so the texts
    // line up: 12345678 ns is printed as 12.3 after five spaces.
    if (m_inv.trace)
        write(m_err, QStringLiteral("%1 ms  %2\n")
                         .arg(QString::number(static_cast<double>(m_clock.nsecsElapsed()) / 1e6,
                                              'f', 1)
                                  .rightJustified(9),
                              text));
}

bool Program::showsProgress() const
{
    // The progress text goes to stderr, so that is the stream tested. In a file or pipe its escape
    // sequences would be left as stray characters.
    return StandardErrorIsTerminal() && !m_inv.quiet;
}

void Program::progress(const QString &text)
{
    // The carriage return goes back to the first column and the escape sequence erases what a
    // longer earlier text left there. No newline follows, so the next call writes over the same
    // line.
    write(m_err, QStringLiteral("\r\x1b[K") + text);
    m_progressShown = true;
}

void Program::clearProgress()
{
    // Writes only when progress text is showing, so it can be called before any output, and a
    // redirected stderr gets no escape sequence from it.
    if (m_progressShown)
        write(m_err, QStringLiteral("\r\x1b[K"));
    m_progressShown = false;
}

} // namespace pelx::cli
