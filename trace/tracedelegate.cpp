// SPDX-License-Identifier: MIT
#include "tracedelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace pelx {

namespace {

// Lays the text out on lines of `width`, one under the other, as the style's item views do.
void layOut(QTextLayout &layout, int width)
{
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

QStyle *styleOf(const QStyleOptionViewItem &opt)
{
    return opt.widget ? opt.widget->style() : QApplication::style();
}

} // namespace

void TraceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    constexpr auto kStyled = QStyleOptionViewItem::HasCheckIndicator |
                             QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    constexpr auto kOwnColours =
        QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
    if ((opt.features & kStyled) || (opt.state & kOwnColours) || opt.text.isEmpty() ||
        opt.direction != Qt::LeftToRight || !opt.showDecorationSelected ||
        opt.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The style draws the cell without its text: background, hover, alternate colour.
    const Cell &c = cell(opt);
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &bare, painter, opt.widget);

    // Then the text, in the pen and clip the style gives an unselected cell.
    QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRegion(painter->hasClipping() ? painter->clipRegion() & opt.rect
                                                  : QRegion(opt.rect));
    painter->setPen(opt.palette.color(group, QPalette::Text));
    c.layout->draw(painter, QPointF(opt.rect.topLeft()) + c.at);
    painter->restore();
}

// The cell's text laid out as the style lays it out for painting: inside the focus frame's
// margin, elided to the width when it does not fit, placed by the cell's alignment.
const TraceDelegate::Cell &TraceDelegate::cell(const QStyleOptionViewItem &opt) const
{
    if (opt.font != m_font) {
        m_cells.clear();
        m_font = opt.font;
    }
    ++m_lookups;
    Key key{opt.text, opt.rect.size(), int(opt.displayAlignment), int(opt.textElideMode)};
    const auto found = m_cells.find(key);
    if (found != m_cells.end()) {
        found->second.used = m_lookups;
        return found->second;
    }
    if (m_cells.size() >= kMaxCells) {
        std::erase_if(m_cells, [this](const auto &kept) {
            return kept.second.used + kMaxCells / 2 < m_lookups;
        });
        if (m_cells.size() >= kMaxCells) // a screen of more cells than that: start again
            m_cells.clear();
    }

    const int margin =
        styleOf(opt)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect textRect =
        QRect(QPoint(0, 0), opt.rect.size()).adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));

    // Measured whole first: its height places it, and its width says whether to elide.
    QTextLayout whole(opt.text, opt.font);
    whole.setTextOption(textOption);
    layOut(whole, textRect.width());
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                             whole.boundingRect().size().toSize(), textRect);
    QPointF at(textRect.x(), placed.top());
    QString shown = opt.text;
    if (whole.lineCount() > 0) {
        const QTextLine line = whole.lineAt(0);
        if (line.height() + placed.top() <= textRect.top())
            shown.clear(); // wholly above the cell: nothing of it shows
        else if (line.naturalTextWidth() > textRect.width())
            shown = QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode,
                                                      textRect.width());
    }

    ++m_layouts;
    auto layout = std::make_unique<QTextLayout>(shown, opt.font);
    layout->setTextOption(textOption);
    layout->setCacheEnabled(true); // keep the shaped glyphs for every later paint
    layOut(*layout, textRect.width());
    return m_cells.emplace(std::move(key), Cell{std::move(layout), at, m_lookups}).first->second;
}

} // namespace pelx
