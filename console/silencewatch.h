// SPDX-License-Identifier: MIT
#pragma once

// SilenceWatch: silence is told. A frame that gets no byte back within kSilenceMs shows a hint
// beside the button that sent it, listing what to check, once per silent streak; the trace
// records it and the connection line shows "no answer" until a byte arrives. A late answer
// withdraws the hint and tells the board as slow instead (how long it took), since a board that
// answers late is wired right.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

class QWidget;

namespace pelx {

class Monitorfrm;
class TraceModel;

class SilenceWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSilenceMs = 500; // milliseconds without a byte after a frame

    // Watches the frames `window` sends; each silence is also added to `trace`.
    SilenceWatch(Monitorfrm &window, TraceModel &trace);

private:
    void actionReported(QWidget *clicked, bool sent);
    void lineSilent();
    QString silenceHint() const;
    void answeredLate();

    Monitorfrm &m_window;
    TraceModel &m_trace;
    QTimer m_silence;             // runs from the first unanswered frame until a byte arrives
    QPointer<QWidget> m_silentAt; // the button whose frame is waiting
    bool m_silenceTold = false;   // told once per silent streak
    QString m_silenceText;        // the silence hint last shown
    QElapsedTimer m_sentAt;       // since the frame that is timed went out
};

} // namespace pelx
