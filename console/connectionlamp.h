// SPDX-License-Identifier: MIT
#pragma once

// ConnectionLamp: the round lamp beside the connect button that tells at a glance what the port
// is doing, as a panel lamp would: green while connected and the board answers, yellow while
// connected but nothing comes back (no answer, or the adapter takes no bytes) or a parameter
// block came that may be garbled, red once the port was lost, until the next connect, and dark
// once the operator closed the port. It is hidden until the first connect, so that the window
// looks exactly as it always did before then.

#include <QColor>
#include <QWidget>

namespace pelx {

enum class LinkState : unsigned char {
    NeverConnected, // start-up: no lamp
    Connected,      // the port is open
    NoAnswer,       // open, but a frame or a read-back got nothing back
    Stalled,        // open, but the device takes none of the bytes handed to it
    Lost,           // the port failed and was closed; stays until the next connect
    Doubtful,       // open, but the last parameter block holds values no board holds
    Closed,         // the operator closed the port ("断开连接"); stays until the next connect
};

class ConnectionLamp : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionLamp(QWidget *parent);

    void setState(LinkState state);
    LinkState state() const { return m_state; }
    // The lamp's colour in `state` (invalid for NeverConnected: no lamp).
    static QColor colour(LinkState state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LinkState m_state = LinkState::NeverConnected;
};

} // namespace pelx
