// SPDX-License-Identifier: MIT
#pragma once

// An event filter that counts the paint events a widget receives, so that a benchmark can check
// that it measured the repaints it claims to.

#include <QEvent>
#include <QObject>

#include <cstdint>

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    std::int64_t paints = 0;
};
