// SPDX-License-Identifier: MIT
#pragma once

// One run of `pelx`: opens the port, carries out the command through the request/answer layer
// and reports on stdout (text or JSON) and stderr (messages, trace). Returns the exit status.

#include "commandline.h"
#include "mscomm.h"
#include "requestlink.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace pelx::cli {

class Program
{
public:
    Program(QTextStream &out, QTextStream &err);

    // Runs the program with `arguments` (without the program name).
    int run(const QStringList &arguments);

private:
    using Sender = std::function<SendResult(Module1 &)>;

    int execute();
    int openPort();
    int checkTimeout();
    int checkDeviceId();

    // Output.
    int fail(int status, const QString &message);
    int failRefusal(const SendResult &result);
    // The exit status and message for an answer that was not accepted (0 when it was).
    int check(const QString &what, const Answer &answer);
    int interruptedStatus() const;
    void message(const QString &text); // a message that belongs to a failure: always shown
    void note(const QString &text);    // a message for the user that -q silences
    void data(const QString &text);
    void trace(const QString &text);

    // One request, traced, waited on until its reply has finished (an interrupt cancels it).
    // Nothing is sent once an interrupt has come.
    Answer ask(const QString &what, const Sender &send, Listen listen = Listen::UntilAnswered);
    // The same, tried again up to --retries times while the answer does not come or is wrong.
    Answer askRetrying(const QString &what, const Sender &send);
    void countRetry(const QString &what, const Answer &answer);

    // Commands.
    int simpleCommand(const QString &what, const Sender &send, bool repeatable);
    int onOffCommand();
    int inputs();
    int read();
    int set();
    int backup();
    int restore();
    int scan();
    int readId();
    int setId();

    // Steps shared by the commands; each returns 0 or the exit status it failed with.
    int readBlock(ParameterValues &values);
    struct IdProbe
    {
        std::optional<int> id; // the ID of the one board that answered cleanly
        QString problem;       // why it is not one clean answer
        int status = 0;        // the exit status for the problem: 1, or 3 / 130 / 143
    };
    IdProbe probeId();
    IdProbe probeIdOnce();
    int sendSettings(const QList<Setting> &settings, const ParameterValues &values);
    int verify(const ParameterValues &wanted);
    int saveParameters();
    int changeId(int newId);
    void reportSentAndNot(const QString &cause, const QList<Setting> &settings);

    QTextStream &m_out;
    QTextStream &m_err;
    Invocation m_inv;
    QElapsedTimer m_clock;
    MSComm m_comm;
    RequestLink m_link{m_comm};
    QTimer m_interruptPoll; // ends the wait of a request once an interrupt has come
    int m_id = 1;
    QString m_what; // the request being traced
    QJsonObject m_json;
    QStringList m_sent; // commands sent by set and restore, in order, for the report
    int m_retries = 0;  // further tries the run took
};

} // namespace pelx::cli
