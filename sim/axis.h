// SPDX-License-Identifier: MIT
#pragma once

// The board's one motor axis: a position in pulses that moves at a steady rate, with the two
// limit switches IN3 (forward end) and IN4 (reverse end). While the axis stands still nothing
// runs; a move arms one single-shot timer for the moment it will end.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace pelx::sim {

class Axis : public QObject
{
    Q_OBJECT

public:
    static constexpr std::int64_t kDefaultForwardLimit = 16000;  // pulses, where IN3 closes
    static constexpr std::int64_t kDefaultReverseLimit = -16000; // pulses, where IN4 closes
    static constexpr int kSlowStopMs = 100; // a slow stop runs on at half speed this long

    explicit Axis(QObject *parent = nullptr);

    // Moves by `pulses` (positive forward) at `pulsesPerSecond`. The move counts as reached when
    // it ends at its target; it ends early, not reached, where a limit switch closes on its way,
    // and does not start when the switch ahead is already closed or the rate is 0 or less. A
    // zero distance is reached at once.
    void moveBy(std::int64_t pulses, double pulsesPerSecond);

    // Runs forward (direction > 0) until IN3 closes, or in reverse until IN4 closes. Reached
    // when the switch closes; a switch that is already closed ends the move at once, reached.
    void runToSwitch(int direction, double pulsesPerSecond);

    // Stops a move: at once, or by running on at half speed for kSlowStopMs (never past the
    // end the move had). A stopped move is not reached unless it got to its end all the same.
    void stop(bool immediate);

    // Forces IN3 (forward) or IN4 (reverse) closed whatever the position, or releases the
    // forcing. Forcing the switch ahead of a move ends the move there.
    void forceSwitch(int direction, bool closed);

    // Sets the switch positions; requires forward > reverse. Returns false otherwise.
    bool setLimits(std::int64_t forward, std::int64_t reverse);

    std::int64_t position() const;
    bool isMoving() const { return m_moving; }
    bool reached() const { return m_reached; }
    bool in3Closed() const;
    bool in4Closed() const;
    std::int64_t forwardLimit() const { return m_forwardLimit; }
    std::int64_t reverseLimit() const { return m_reverseLimit; }

Q_SIGNALS:
    // A move has ended (also one that never started because its rate was 0).
    void stopped(std::int64_t position, bool reached);

private:
    double exactPosition() const;
    void startSegment(double end, double pulsesPerMs, bool endIsTarget);
    void finish(double at, bool reached);
    void arrive();

    QTimer m_timer;
    QElapsedTimer m_clock; // since the start of the current segment
    double m_origin = 0;   // position at the start of the segment, or the resting position
    double m_end = 0;      // where the segment ends
    double m_rate = 0;     // pulses per millisecond, signed
    bool m_endIsTarget = false;
    bool m_toSwitch = false; // the move runs until a switch, not a distance
    bool m_moving = false;
    bool m_reached = false;
    bool m_forcedIn3 = false;
    bool m_forcedIn4 = false;
    std::int64_t m_forwardLimit = kDefaultForwardLimit;
    std::int64_t m_reverseLimit = kDefaultReverseLimit;
};

} // namespace pelx::sim
