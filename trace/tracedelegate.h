// SPDX-License-Identifier: MIT
#pragma once

// TraceDelegate: draws the trace view's cells as Qt's styled item delegate does, pixel for
// pixel, but lays out each cell's text once instead of on every paint. New lines scroll the
// whole view, so every visible cell is painted again four times a second while the line is
// busy; the style measures, elides and lays out each cell's text three times per paint, which
// was most of the cost of keeping the trace window open.
//
// Only what is drawn the same way in every style takes the cached path: a cell of one line of
// text, neither selected nor focused nor being edited, whose background and frame the style
// still draws itself. Everything else (a selected row, whose colours a style may choose, the
// current cell's focus frame, text of several lines) goes to the style as before.

#include <QFont>
#include <QHashFunctions>
#include <QPointF>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace pelx {

class TraceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Cells laid out and kept; each distinct text at each cell size is one.
    std::size_t cachedCells() const { return m_cells.size(); }
    // Cells laid out so far, kept or not.
    std::uint64_t layouts() const { return m_layouts; }

    // A kept cell takes 2–4 KiB. Past this many, those not drawn in the last kMaxCells / 2
    // cell paints go; a screenful is a few hundred cells, so the ones on screen stay.
    static constexpr std::size_t kMaxCells = 1024;

private:
    struct Key
    {
        QString text;
        QSize size;
        int alignment;
        int elideMode;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const
        {
            return qHashMulti(0, k.text, k.size.width(), k.size.height(), k.alignment,
                              k.elideMode);
        }
    };
    struct Cell
    {
        std::unique_ptr<QTextLayout> layout;
        QPointF at; // where the layout is drawn, from the cell's top left
        mutable std::uint64_t used = 0; // the lookup that last drew it
    };

    const Cell &cell(const QStyleOptionViewItem &opt) const;

    mutable std::unordered_map<Key, Cell, KeyHash> m_cells;
    mutable QFont m_font; // the font every kept cell was laid out in
    mutable std::uint64_t m_lookups = 0;
    mutable std::uint64_t m_layouts = 0;
};

} // namespace pelx
