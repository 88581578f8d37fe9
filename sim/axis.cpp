// SPDX-License-Identifier: MIT
#include "axis.h"

#include <algorithm>
#include <cmath>

namespace pelx::sim {

namespace {
// Models a position that is worked out from elapsed time when asked for, not stepped. moveBy,
// runToSwitch and stop take the current position as the new origin, then either end at once
// through finish or give startSegment an end and a signed rate. The timer leads to arrive, which
// settles the axis exactly on the segment's end. finish emits stopped; a move replaced by a new
// one emits nothing.
constexpr double kLongestTimerMs = 2.0e9; // below the largest interval a QTimer takes
} // namespace

Axis::Axis(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Axis::arrive);
}

double Axis::exactPosition() const
{
    if (!m_moving)
        return m_origin;
    const double t = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    const double p = m_origin + m_rate * t;
    // A late timer lets the clock run past the segment's end, so the result is held at m_end until
    // arrive has run.
    return m_rate > 0 ? std::min(p, m_end) : std::max(p, m_end);
}

std::int64_t Axis::position() const
{
    return std::llround(exactPosition());
}

bool Axis::in3Closed() const
{
    return m_forcedIn3 || exactPosition() >= static_cast<double>(m_forwardLimit);
}

bool Axis::in4Closed() const
{
    return m_forcedIn4 || exactPosition() <= static_cast<double>(m_reverseLimit);
}

void Axis::moveBy(std::int64_t pulses, double pulsesPerSecond)
{
    // Read before m_moving is cleared: after that exactPosition returns the old origin, and the
    // distance already covered would be lost.
    const double from = exactPosition();
    m_timer.stop();
    m_moving = false;
    m_origin = from;
    m_toSwitch = false;
    if (pulses == 0)
        return finish(from, true);
    if (!(pulsesPerSecond > 0))
        return finish(from, false);
    const double target = from + static_cast<double>(pulses);
    double end = target;
    // A closed switch ahead blocks the move; an open one ends it where the switch closes.
    if (pulses > 0) {
        if (in3Closed())
            return finish(from, false);
        // From 15900, 200 pulses forward at 1000 pulses/s aim at 16100 but end at the default
        // limit of 16000 after 100 ms, so end differs from target and the move is not reached.
        end = std::min(target, static_cast<double>(m_forwardLimit));
    } else {
        if (in4Closed())
            return finish(from, false);
        end = std::max(target, static_cast<double>(m_reverseLimit));
    }
    const double sign = pulses > 0 ? 1.0 : -1.0;
    startSegment(end, sign * pulsesPerSecond / 1000.0, end == target);
}

void Axis::runToSwitch(int direction, double pulsesPerSecond)
{
    const double from = exactPosition();
    m_timer.stop();
    m_moving = false;
    m_origin = from;
    m_toSwitch = true;
    if (direction > 0 ? in3Closed() : in4Closed())
        return finish(from, true);
    if (!(pulsesPerSecond > 0))
        return finish(from, false);
    const double end = static_cast<double>(direction > 0 ? m_forwardLimit : m_reverseLimit);
    const double sign = direction > 0 ? 1.0 : -1.0;
    startSegment(end, sign * pulsesPerSecond / 1000.0, true);
}

void Axis::stop(bool immediate)
{
    if (!m_moving)
        return;
    const double from = exactPosition();
    if (immediate)
        return finish(from, false);
    const double runOn = m_rate / 2 * kSlowStopMs;
    // At 10 pulses/ms the run-on is 5 x 100 = 500 pulses. With only 300 left, the segment ends at
    // m_end after 60 ms and keeps the old move's target flag.
    const double end = m_rate > 0 ? std::min(from + runOn, m_end) : std::max(from + runOn, m_end);
    const bool endIsTarget = m_endIsTarget && end == m_end;
    m_origin = from;
    startSegment(end, m_rate / 2, endIsTarget);
}

void Axis::forceSwitch(int direction, bool closed)
{
    (direction > 0 ? m_forcedIn3 : m_forcedIn4) = closed;
    // Closing the switch completes a run to that switch but cuts a distance move short, which is
    // what m_toSwitch tells apart.
    if (closed && m_moving && (m_rate > 0) == (direction > 0))
        finish(exactPosition(), m_toSwitch);
}

bool Axis::setLimits(std::int64_t forward, std::int64_t reverse)
{
    if (forward <= reverse)
        return false;
    // A segment already running keeps the end it was given; new limits shape later moves.
    m_forwardLimit = forward;
    m_reverseLimit = reverse;
    return true;
}

void Axis::startSegment(double end, double pulsesPerMs, bool endIsTarget)
{
    m_end = end;
    m_rate = pulsesPerMs;
    m_endIsTarget = endIsTarget;
    m_moving = true;
    m_reached = false;
    m_clock.start();
    // Callers set m_origin first, since both this duration and exactPosition count from it.
    const double ms = std::abs(end - m_origin) / std::abs(pulsesPerMs);
    m_timer.start(static_cast<int>(std::min(std::ceil(ms), kLongestTimerMs)));
}

void Axis::finish(double at, bool reached)
{
    m_timer.stop();
    m_moving = false;
    m_origin = at;
    m_reached = reached;
    // Emitted last, so a slot sees the axis at rest and may start another move.
    Q_EMIT stopped(position(), reached);
}

void Axis::arrive()
{
    // The timer runs for whole milliseconds rounded up, so the segment has normally ended; only
    // a move longer than the longest timer interval needs the timer again.
    const double remainingMs = std::abs(m_end - exactPosition()) / std::abs(m_rate);
    if (remainingMs >= 1.0) {
        m_timer.start(static_cast<int>(std::min(std::ceil(remainingMs), kLongestTimerMs)));
        return;
    }
    finish(m_end, m_endIsTarget);
}

} // namespace pelx::sim
