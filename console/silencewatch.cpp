// SPDX-License-Identifier: MIT
#include "silencewatch.h"

#include "hintballoon.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "tracemodel.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace pelx {

SilenceWatch::SilenceWatch(Monitorfrm &window, TraceModel &trace) : m_window(window), m_trace(trace)
{
    connect(&m_window, &Monitorfrm::actionReported, this, &SilenceWatch::actionReported);
    // A port opened anew starts a new streak: its first silence is told again.
    connect(&m_window, &Monitorfrm::portOpened, this, [this] { m_silenceTold = false; });
    connect(&m_window.comm(), &MSComm::portLost, &m_silence, &QTimer::stop);
    connect(&m_window, &Monitorfrm::portClosed, &m_silence, &QTimer::stop);

    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    m_silence.setTimerType(Qt::PreciseTimer); // never sooner than the board may answer
    connect(&m_silence, &QTimer::timeout, this, &SilenceWatch::lineSilent);
    connect(&m_window.comm(), &MSComm::bytesReceived, this, [this] {
        m_silence.stop();
        if (m_silenceTold)
            answeredLate();
        m_silenceTold = false; // the line answers: the next silence is a new streak
    });
}

void SilenceWatch::actionReported(QWidget *clicked, bool sent)
{
    // The first frame of a silent stretch is timed; later ones would only restart the wait.
    if (sent && !m_silenceTold && !m_silence.isActive()) {
        m_silentAt = clicked;
        m_sentAt.start();
        m_silence.start();
    }
}

void SilenceWatch::lineSilent()
{
    if (m_silenceTold || !m_window.comm().PortOpen())
        return;
    // A busy event loop may run this timer before it has looked at the line: bytes waiting
    // there are an answer, not silence.
    if (m_window.comm().takeWaitingBytes())
        return;
    // Frames the device has not taken yet have not reached the board: the port tells of a
    // stalled line itself; the wait for an answer starts again once they are out.
    if (m_window.comm().pendingBytes() > 0) {
        m_silence.start();
        return;
    }
    m_silenceTold = true;
    const QString text = silenceHint();
    m_silenceText = text;
    m_trace.addSilence(text);
    m_window.showHint(m_silentAt ? m_silentAt.data() : m_window.connectButton(), text);
    m_window.tellNoAnswer();
}

void SilenceWatch::answeredLate()
{
    // A late answer makes "no byte came back" untrue: the hint goes (the trace keeps its line),
    // rather than stay for its full time beside a green lamp and a growing log, and the board is
    // told as slow, not as miswired. The trace shows the answer with its time.
    m_window.hintBalloon().withdraw(m_silenceText);
    const QString text = tr("板卡应答慢：命令发出 %1 毫秒后才收到第一个字节（超过 %2 毫秒）。接线和"
                            "设备ID号没有问题；这块板卡或转换器应答较慢。")
                             .arg(m_sentAt.elapsed())
                             .arg(kSilenceMs);
    m_window.showHint(m_silentAt ? m_silentAt.data() : m_window.connectButton(), text);
}

QString SilenceWatch::silenceHint() const
{
    const MSComm &comm = m_window.comm();
    return tr("板卡没有应答：命令已发出，但 %1 毫秒内没有收到任何字节。请检查：串口号 %2 "
              "是否就是接板卡的设备（%3）；RS-485 的 A、B 线是否接反；设备ID号 %4 "
              "是否与板卡一致；板卡是否上电；通信参数应为 9600 波特、8N1。")
        .arg(kSilenceMs)
        .arg(m_window.portField()->text(), QDir::toNativeSeparators(comm.device()),
             m_window.idField()->text());
}


} // namespace pelx
