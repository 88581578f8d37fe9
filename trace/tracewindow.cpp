// SPDX-License-Identifier: MIT
#include "tracewindow.h"

#include "tracedelegate.h"
#include "tracemodel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace pelx {

namespace {

constexpr QSize kLeastSize{360, 200}; // pixels: the buttons and a few lines
constexpr QSize kStartSize{980, 520};  // pixels: every column in full
constexpr int kBytesColumn = 300;      // pixels of the bytes column at the start size
constexpr int kLeastBytesColumn = 120; // pixels: the bytes column cut to make room for the meaning

// Where a stretch of `length` that would start at `at` starts to lie within [low, high): as
// near to `at` as it can, at `low` when it is longer than the range.
int nearestStart(int at, int low, int high, int length)
{
    return std::clamp(at, low, std::max(low, high - length));
}

} // namespace

QRect BesideRect(const QRect &console, const QRect &screen, QSize wanted, QSize least)
{
    enum class Side { Right, Left, Below, Above };
    // The free room on each side, as far as the screen goes (empty when the console reaches it).
    const auto room = [&](Side side) {
        switch (side) {
        case Side::Right:
            return QRect(QPoint(console.right() + 1, screen.top()), screen.bottomRight());
        case Side::Left:
            return QRect(screen.topLeft(), QPoint(console.left() - 1, screen.bottom()));
        case Side::Below:
            return QRect(QPoint(screen.left(), console.bottom() + 1), screen.bottomRight());
        case Side::Above:
            return QRect(screen.topLeft(), QPoint(screen.right(), console.top() - 1));
        }
        return QRect();
    };
    // Against the console on `side`, level with its top (or left) edge as far as the room allows.
    const auto place = [&](Side side, QSize size) {
        const QRect r = room(side);
        const int endX = r.left() + r.width(), endY = r.top() + r.height();
        switch (side) {
        case Side::Right:
            return QRect(QPoint(r.left(), nearestStart(console.top(), r.top(), endY, size.height())),
                         size);
        case Side::Left:
            return QRect(QPoint(endX - size.width(),
                                nearestStart(console.top(), r.top(), endY, size.height())),
                         size);
        case Side::Below:
            return QRect(QPoint(nearestStart(console.left(), r.left(), endX, size.width()), r.top()),
                         size);
        case Side::Above:
            return QRect(QPoint(nearestStart(console.left(), r.left(), endX, size.width()),
                                endY - size.height()),
                         size);
        }
        return QRect();
    };
    const Side sides[] = {Side::Right, Side::Left, Side::Below, Side::Above};
    for (Side side : sides)
        if (room(side).width() >= wanted.width() && room(side).height() >= wanted.height())
            return place(side, wanted);

    // Fits nowhere: the side where most of it fits, cut to that room.
    Side best = Side::Right;
    qint64 bestArea = -1;
    for (Side side : sides) {
        const QSize fits = wanted.boundedTo(room(side).size().expandedTo(QSize(0, 0)));
        if (const qint64 area = qint64(fits.width()) * fits.height(); area > bestArea) {
            bestArea = area;
            best = side;
        }
    }
    // Made no smaller than `least`, it may overlap the console, but stays on the screen.
    QRect r = place(best, wanted.boundedTo(room(best).size()).expandedTo(least));
    const int screenEndX = screen.left() + screen.width();
    const int screenEndY = screen.top() + screen.height();
    r.moveTo(nearestStart(r.left(), screen.left(), screenEndX, r.width()),
             nearestStart(r.top(), screen.top(), screenEndY, r.height()));
    return r;
}

TraceWindow::TraceWindow(TraceModel &model, const QString &startFolder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model), m_folder(startFolder)
{
    setObjectName(QStringLiteral("TraceWindow"));
    setWindowTitle(tr("通信记录"));
    resize(kStartSize);
    makeView();
    makeButtons();
    followModel();

    m_choosePath = [](QWidget *dialogParent, const QString &folder, const QString &filter) {
        // Read-only: Qt's own dialog otherwise offers Delete, Rename and New Folder, and its
        // Delete removes a folder with everything in it.
        return QFileDialog::getSaveFileName(dialogParent, tr("保存通信记录"), folder, filter,
                                            nullptr, QFileDialog::ReadOnly);
    };
    updateStatus();
}

// A flat list with rows of one height, so that 100,000 lines scroll and shift cheaply.
void TraceWindow::makeView()
{
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("traceView"));
    m_view->setModel(&m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setItemDelegate(new TraceDelegate(m_view));
    QHeaderView *header = m_view->header();
    header->setStretchLastSection(true);
    header->resizeSection(TraceModel::Time, 110);
    header->resizeSection(TraceModel::Since, 70);
    header->resizeSection(TraceModel::Direction, 60);
    header->resizeSection(TraceModel::Bytes, kBytesColumn);
}

// The row of buttons with the status line, above the list, and what each button does.
void TraceWindow::makeButtons()
{
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1StringView(name));
        return b;
    };
    m_pause = button("tracePause", tr("暂停"));
    m_pause->setCheckable(true);
    QPushButton *clear = button("traceClear", tr("清空"));
    QPushButton *copyButton = button("traceCopy", tr("复制"));
    QPushButton *saveText = button("traceSaveText", tr("保存为文本…"));
    QPushButton *saveCsv = button("traceSaveCsv", tr("保存为CSV…"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("traceStatus"));
    // A longer status (paused, lines dropped, a saved file's path) must not widen the window
    // over the console beside it: the line is cut to the room left by the buttons, its tooltip
    // holds it in full.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_pause), static_cast<QWidget *>(clear),
                       static_cast<QWidget *>(copyButton), static_cast<QWidget *>(saveText),
                       static_cast<QWidget *>(saveCsv)})
        buttons->addWidget(w);
    buttons->addWidget(m_status, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_view, 1);

    connect(m_pause, &QPushButton::toggled, this, [this](bool on) { setPaused(on); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_model.clear();
        m_message.clear();
        updateStatus();
    });
    connect(copyButton, &QPushButton::clicked, this, &TraceWindow::copy);
    connect(saveText, &QPushButton::clicked, this, [this] { save(false); });
    connect(saveCsv, &QPushButton::clicked, this, [this] { save(true); });
}

void TraceWindow::followModel()
{
    // New lines keep the newest in sight, unless the operator has scrolled up to read.
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar *bar = m_view->verticalScrollBar();
        m_atBottom = bar->value() >= bar->maximum();
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_atBottom)
            m_view->scrollToBottom();
        updateStatus();
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TraceWindow::updateStatus);
}

void TraceWindow::placeBeside(const QWidget *console)
{
    const QScreen *screen = console->screen();
    if (!screen)
        return;
    // Before this window is first shown its frame is unknown; the console's is the same kind.
    const QWindow *own = windowHandle();
    const QWindow *theirs = console->windowHandle();
    const QMargins frame = own && own->isVisible() ? own->frameMargins()
                           : theirs                ? theirs->frameMargins()
                                                   : QMargins();
    // The window cannot be made narrower than its buttons: a room cut below that would be
    // widened again by the window's own layout, over the console.
    const QSize least = kLeastSize.expandedTo(minimumSizeHint());
    const QRect outer = BesideRect(console->frameGeometry(), screen->availableGeometry(),
                                   size().grownBy(frame), least.grownBy(frame));
    setGeometry(outer.marginsRemoved(frame));
    // A window cut to the room beside the console cuts the bytes column first, so that the
    // meaning still shows beside it (a cell's tooltip holds the bytes in full).
    const int cut = kStartSize.width() - width();
    m_view->header()->resizeSection(TraceModel::Bytes,
                                    std::clamp(kBytesColumn - cut, kLeastBytesColumn, kBytesColumn));
}

bool TraceWindow::paused() const
{
    return m_pause->isChecked();
}

void TraceWindow::setPaused(bool on)
{
    m_pause->setChecked(on);
    m_pause->setText(on ? tr("继续") : tr("暂停"));
    updatePublishing();
    updateStatus();
}

void TraceWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    updatePublishing();
    m_view->scrollToBottom();
}

void TraceWindow::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    updatePublishing();
}

void TraceWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    showStatus();
}

void TraceWindow::updatePublishing()
{
    // Nobody looks at a hidden or paused trace: its lines wait in the model, costing no view.
    m_model.setPublishing(isVisible() && !paused());
}

void TraceWindow::copy()
{
    QList<int> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        for (int r = 0; r < m_model.rowCount(); ++r)
            rows << r;
    QApplication::clipboard()->setText(m_model.rowsText(rows));
    m_message = tr("已复制 %1 行").arg(rows.size());
    updateStatus();
}

void TraceWindow::save(bool csv)
{
    const QString filter = csv ? tr("CSV 文件 (*.csv)") : tr("文本文件 (*.txt)");
    const QString path = m_choosePath(this, m_folder, filter);
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    QString error;
    if (m_model.save(path, csv ? TraceModel::Format::Csv : TraceModel::Format::Text, &error))
        m_message =
            tr("已保存 %1 行到 %2").arg(m_model.lineCount()).arg(QDir::toNativeSeparators(path));
    else
        m_message = tr("无法保存到 %1：%2").arg(QDir::toNativeSeparators(path), error);
    updateStatus();
}

QString TraceWindow::status() const
{
    return m_statusText;
}

void TraceWindow::updateStatus()
{
    QString text = tr("共 %1 行").arg(m_model.lineCount());
    if (m_model.droppedLines() > 0)
        text += tr("（最早的 %1 行已丢弃）").arg(m_model.droppedLines());
    if (m_model.lineCount() > m_model.rowCount())
        text += tr("，显示最新 %1 行").arg(m_model.rowCount());
    if (paused())
        text += tr("（已暂停显示，记录继续）");
    if (!m_message.isEmpty())
        text += tr("。") + m_message;
    m_statusText = text;
    showStatus();
}

void TraceWindow::showStatus()
{
    m_status->setText(
        m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, m_status->width()));
    m_status->setToolTip(m_statusText);
}

} // namespace pelx
