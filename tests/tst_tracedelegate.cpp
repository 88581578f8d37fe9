// SPDX-License-Identifier: MIT
// The trace view's delegate draws every cell as the style's own item delegate does, pixel for
// pixel, while laying each cell's text out only once.

#include "tracedelegate.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <random>

using namespace pelx;

namespace {

// A trace of every kind of line: frames, short and long chunks, stopped actions, a silence, and
// a port note of two lines; enough of them to fill the view.
void fill(TraceModel &model, int lines)
{
    std::mt19937 rng(7);
    QByteArray noise(200, '\0');
    for (char &b : noise)
        b = static_cast<char>(rng() & 0xFF);
    const QByteArray frame = QByteArray::fromHex("ffaa01030900000000b6");
    const QByteArray ack = QByteArray::fromHex("ffef010303000006403b");
    for (int i = 0; i < lines; ++i) {
        switch (i % 6) {
        case 0:
            model.addSent(frame);
            break;
        case 1:
            model.addReceived(ack, i == 1);
            break;
        case 2:
            model.addReceived(noise.left(7 + i % 190), false);
            break;
        case 3:
            model.addStopped(QStringLiteral("未连接串口：运行 未发送"));
            break;
        case 4:
            model.addSilence(QStringLiteral("500 ms 内无应答"));
            break;
        default:
            model.addPortNote(QStringLiteral("串口 COM1 已打开\n9600,N,8,1"));
            break;
        }
    }
    model.publish();
}

QImage drawn(QTreeView *view)
{
    return view->viewport()->grab().toImage();
}

} // namespace

class tst_TraceDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsAsTheStyle_data();
    void drawsAsTheStyle();
    void laysOutEachCellOnce();
    void keepsTheCellsOnScreen();
};

void tst_TraceDelegate::drawsAsTheStyle_data()
{
    QTest::addColumn<QList<int>>("widths"); // time, since, direction, bytes
    QTest::addColumn<bool>("focused");
    QTest::newRow("the window's widths") << QList<int>{110, 70, 60, 300} << false;
    QTest::newRow("narrow: every column elided") << QList<int>{50, 20, 30, 90} << false;
    QTest::newRow("wide: nothing elided") << QList<int>{200, 120, 120, 1400} << false;
    QTest::newRow("a selected row and the focused cell") << QList<int>{110, 70, 60, 300} << true;
}

void tst_TraceDelegate::drawsAsTheStyle()
{
    QFETCH(QList<int>, widths);
    QFETCH(bool, focused);
    qint64 now = 1'766'400'000'000;
    TraceModel model(nullptr, TraceModel::kViewLines, [&now] { return now += 37; });
    fill(model, 60);
    TraceWindow window(model, QString());
    QTreeView *view = window.view();
    QVERIFY(dynamic_cast<TraceDelegate *>(view->itemDelegate()));
    for (int c = 0; c < widths.size(); ++c)
        view->header()->resizeSection(c, widths[c]);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->scrollTo(model.index(20, 0), QAbstractItemView::PositionAtTop);
    if (focused) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        view->selectionModel()->select(model.index(22, 0), QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Rows);
        view->setCurrentIndex(model.index(25, TraceModel::Meaning));
        QVERIFY(view->hasFocus());
    }

    const QImage ours = drawn(view);
    QStyledItemDelegate plain;
    view->setItemDelegate(&plain);
    const QImage styles = drawn(view);
    QCOMPARE(ours, styles);
    view->setItemDelegate(nullptr); // before `plain` goes
}

void tst_TraceDelegate::laysOutEachCellOnce()
{
    qint64 now = 1'766'400'000'000;
    TraceModel model(nullptr, TraceModel::kViewLines, [&now] { return now += 1000; });
    fill(model, 60);
    TraceWindow window(model, QString());
    auto *delegate = dynamic_cast<TraceDelegate *>(window.view()->itemDelegate());
    QVERIFY(delegate);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    drawn(window.view());
    const std::size_t cells = delegate->cachedCells();
    QVERIFY(cells > 0);
    drawn(window.view());
    QCOMPARE(delegate->cachedCells(), cells); // painted again from what was laid out

    // A new line scrolls the view: only its own cells are new (its time and interval; the
    // direction, the frame's bytes and their meaning are those of earlier lines).
    model.addSent(QByteArray::fromHex("ffaa01030900000000b6"));
    model.publish();
    drawn(window.view());
    QVERIFY2(delegate->cachedCells() <= cells + 2,
             qPrintable(QStringLiteral("%1 cells after %2").arg(delegate->cachedCells()).arg(cells)));

    // Another width is another layout, elided anew.
    window.view()->header()->resizeSection(TraceModel::Bytes, 120);
    drawn(window.view());
    QVERIFY(delegate->cachedCells() > cells);
}

void tst_TraceDelegate::keepsTheCellsOnScreen()
{
    // Scrolled through more distinct cells than are kept: the count stays bounded, and every
    // screenful, once drawn, is drawn again from what was kept, also after cells had to go.
    qint64 now = 1'766'400'000'000;
    TraceModel model(nullptr, TraceModel::kViewLines, [&now] { return now += 1000; });
    fill(model, 1500); // a time of day each, so more distinct cells than are kept
    TraceWindow window(model, QString());
    QTreeView *view = window.view();
    auto *delegate = dynamic_cast<TraceDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::size_t most = 0;
    for (int row = 0; row < model.rowCount(); row += 20) { // a screenful is about 25 rows
        view->scrollTo(model.index(row, 0), QAbstractItemView::PositionAtTop);
        drawn(view);
        most = std::max(most, delegate->cachedCells());
        const std::uint64_t layouts = delegate->layouts();
        drawn(view);
        QCOMPARE(delegate->layouts(), layouts);
    }
    QVERIFY2(most <= TraceDelegate::kMaxCells, qPrintable(QString::number(most)));
    QVERIFY(delegate->layouts() > TraceDelegate::kMaxCells); // cells did have to go

    QStyledItemDelegate plain;
    const QImage ours = drawn(view);
    view->setItemDelegate(&plain);
    QCOMPARE(ours, drawn(view));
    view->setItemDelegate(nullptr);
}

QTEST_MAIN(tst_TraceDelegate)
#include "tst_tracedelegate.moc"
