// SPDX-License-Identifier: MIT
#include "receivelog.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <utility>

using namespace pelx;

namespace {

// Steps of an editing script: "a:<text>" appends as the receive handler does, "t:<text>" types
// the text key by key, "b" presses Backspace, "A" presses Ctrl+A.
void runScript(ReceiveLog &log, const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step.startsWith(u"a:"))
            log.appendText(QStringView(step).sliced(2));
        else if (step.startsWith(u"t:"))
            QTest::keyClicks(&log, step.sliced(2));
        else if (step == u"b")
            QTest::keyClick(&log, Qt::Key_Backspace);
        else if (step == u"A")
            QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// The log of `count` received bytes 0, 1, 2, ... as the receive handler writes it.
QString hexLog(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString::number(i % 256, 16).toUpper() + u' ';
    return out;
}

// The first and last column in [x0, x1) of `image` with a pixel clearly darker or lighter than
// `background`, or {-1, -1} when there is none.
std::pair<int, int> inkSpan(const QImage &image, int x0, int x1, QRgb background)
{
    std::pair<int, int> span{-1, -1};
    for (int x = x0; x < x1; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 96) {
                if (span.first < 0)
                    span.first = x;
                span.second = x;
                break;
            }
    return span;
}

bool hasInk(const QImage &image, int x0, int x1, QRgb background)
{
    return inkSpan(image, x0, x1, background).first >= 0;
}

// The frame's contents of the box, as the style has them for a line edit: the text's margins and
// the text, none of the frame.
QRect frameContents(const ReceiveLog &log)
{
    QStyleOptionFrame frame;
    frame.initFrom(&log);
    frame.rect = log.rect();
    frame.lineWidth = log.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &log);
    frame.state |= QStyle::State_Sunken;
    return log.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &log);
}

// Calls `painted` with the rectangle of every paint event of the widget it filters.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(std::function<void(const QRect &)> painted) : m_painted(std::move(painted)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            m_painted(static_cast<QPaintEvent *>(e)->rect());
        return false;
    }

private:
    std::function<void(const QRect &)> m_painted;
};

// `inner` of the box as a paint of `region` draws it, at `dpr` device pixels a pixel.
QImage paintOf(ReceiveLog &log, const QRect &region, int dpr, const QRect &inner)
{
    QPixmap pixmap(log.size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::magenta);
    log.render(&pixmap, region.topLeft(), QRegion(region), {}); // each point where it is
    return pixmap.toImage().copy(QRect(inner.topLeft() * dpr, inner.size() * dpr));
}

bool hasTimers(QObject *object)
{
    return !QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty();
}

} // namespace

class tst_ReceiveLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editing_data();
    void editing();
    void cap_data();
    void cap();
    void capUnderLongTraffic();
    void historyAndSave();
    void saveFailureIsReported();
    void clickAndDrag();
    void copyAndPaste();
    void paintsTheTail_data();
    void paintsTheTail();
    void piecesLookAsOneLayout_data();
    void piecesLookAsOneLayout();
    void newTextLooksAsAWholePaint_data();
    void newTextLooksAsAWholePaint();
    void caretTimerOnlyWhileFocused();
    void repaintsAtAHumanPace();
    void screenReaderReadsTheLog();
};

void tst_ReceiveLog::editing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::addRow("chunks follow on one line")
        << QStringList{u"a:FF EF 1 "_qs, u"a:A "_qs} << u"FF EF 1 A "_qs;
    QTest::addRow("typed text stays in front")
        << QStringList{u"t:ab"_qs, u"a:FF "_qs} << u"abFF "_qs;
    QTest::addRow("typing goes to the end")
        << QStringList{u"a:FF "_qs, u"t:x 1"_qs} << u"FF x 1"_qs;
    QTest::addRow("backspace deletes the last character")
        << QStringList{u"a:FF EF "_qs, u"b"_qs, u"b"_qs} << u"FF E"_qs;
    QTest::addRow("backspace on an empty log") << QStringList{u"b"_qs} << QString();
    QTest::addRow("backspace removes a whole surrogate pair")
        << QStringList{u"a:A\U0001F600"_qs, u"b"_qs} << u"A"_qs;
    QTest::addRow("line breaks become blanks")
        << QStringList{u"a:1\r\n2\n3\r4\t"_qs} << u"1 2 3 4 "_qs;
    QTest::addRow("select all then typing replaces")
        << QStringList{u"a:FF EF "_qs, u"A"_qs, u"t:c"_qs} << u"c"_qs;
    QTest::addRow("select all then backspace empties")
        << QStringList{u"a:FF EF "_qs, u"A"_qs, u"b"_qs, u"a:1 "_qs} << u"1 "_qs;
}

void tst_ReceiveLog::editing()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    ReceiveLog log;
    runScript(log, steps);
    QCOMPARE(log.text(), expected);
    QCOMPARE(log.length(), expected.size());
    QCOMPARE(log.historyText(), expected);
}

void tst_ReceiveLog::cap_data()
{
    QTest::addColumn<qsizetype>("cap");
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("expected");

    QTest::addRow("within the cap")
        << qsizetype(6) << QStringList{u"AB "_qs, u"CD "_qs} << u"AB CD "_qs;
    QTest::addRow("one oldest entry dropped")
        << qsizetype(8) << QStringList{u"AB "_qs, u"CD "_qs, u"EF "_qs} << u"CD EF "_qs;
    QTest::addRow("several entries dropped at once")
        << qsizetype(6) << QStringList{u"1 2 3 "_qs, u"FF EF 12 "_qs} << u"EF 12 "_qs;
    QTest::addRow("never half an entry")
        << qsizetype(7) << QStringList{u"AB CD "_qs, u"E "_qs} << u"CD E "_qs;
    QTest::addRow("newest entry longer than the cap stays whole")
        << qsizetype(4) << QStringList{u"A "_qs, u"ABCDEFG "_qs} << u"ABCDEFG "_qs;
    QTest::addRow("unfinished typed entry is the newest")
        << qsizetype(4) << QStringList{u"A "_qs, u"BCDEF"_qs} << u"BCDEF"_qs;
    QTest::addRow("typed text joins the entry it runs into")
        << qsizetype(7) << QStringList{u"A "_qs, u"xy"_qs, u"F "_qs, u"E "_qs} << u"xyF E "_qs;
}

void tst_ReceiveLog::cap()
{
    QFETCH(qsizetype, cap);
    QFETCH(QStringList, appends);
    QFETCH(QString, expected);

    ReceiveLog log(nullptr, cap);
    QString all;
    for (const QString &a : appends) {
        log.appendText(a);
        all += a;
    }
    QCOMPARE(log.text(), expected);
    QCOMPARE(log.historyText(), all);
    QCOMPARE(log.lostLength(), 0);
}

// Many chunks through a small cap, so that the display is compacted again and again: the display
// must always be the newest whole entries of what arrived, and the history all of it.
void tst_ReceiveLog::capUnderLongTraffic()
{
    constexpr qsizetype cap = 50;
    ReceiveLog log(nullptr, cap);
    QString all;
    for (int i = 0; i < 3000; ++i) {
        const QString chunk = hexLog(1 + i % 9).sliced(i % 3);
        log.appendText(chunk);
        all += chunk;
        const QString shown = log.text();
        if (all.size() <= cap) {
            QCOMPARE(shown, all);
            continue;
        }
        QVERIFY2(all.endsWith(shown), qPrintable(shown));
        QCOMPARE(all.at(all.size() - shown.size() - 1), u' '); // whole entries only
        QVERIFY(shown.size() <= cap);
        QVERIFY(shown.size() > cap - 3); // no more dropped than needed: an entry is <= 3 chars
    }
    QCOMPARE(log.historyText(), all);

    log.setDisplayCap(10);
    QVERIFY(log.length() <= 10);
    QVERIFY(all.endsWith(log.text()));
    QCOMPARE(log.historyText(), all);
}

void tst_ReceiveLog::historyAndSave()
{
    ReceiveLog log(nullptr, 100);
    log.appendText(u"old ");
    log.clear();
    QVERIFY(log.historyText().isEmpty());

    const QString all = hexLog(2000);
    for (qsizetype i = 0; i < all.size(); i += 24)
        log.appendText(QStringView(all).sliced(i, std::min<qsizetype>(24, all.size() - i)));
    QVERIFY(log.length() <= 100);
    QCOMPARE(log.historyText(), all);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"log.txt"_qs);
    QString error;
    QVERIFY2(log.saveHistory(path, &error), qPrintable(error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), all.toUtf8());

    // Reading the spool for a save must not disturb what is spooled afterwards.
    for (int i = 0; i < 50; ++i)
        log.appendText(u"AB ");
    QCOMPARE(log.historyText(), all + QString(u"AB "_qs).repeated(50));

    log.copyAll();
    QCOMPARE(QGuiApplication::clipboard()->text(), log.historyText());

    log.setText(u"new"_qs);
    QCOMPARE(log.historyText(), u"new"_qs);
}

void tst_ReceiveLog::saveFailureIsReported()
{
    ReceiveLog log;
    log.appendText(u"FF ");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY(!log.saveHistory(dir.filePath(u"missing/log.txt"_qs), &error));
    QVERIFY(!error.isEmpty());
}

void tst_ReceiveLog::clickAndDrag()
{
    ReceiveLog log;
    log.resize(665, 49);
    log.appendText(u"FF EF 1 2 3 4 5 6 7 8 9 ");
    QSignalSpy clicked(&log, &ReceiveLog::clicked);

    QTest::mouseClick(&log, Qt::LeftButton, {}, QPoint(30, 24));
    QCOMPARE(clicked.count(), 1);

    // A press, a move past the drag distance and a release selects instead of clicking.
    const QPoint from(4, 24);
    const QPoint to(from.x() + QGuiApplication::styleHints()->startDragDistance() + 60, 24);
    QTest::mousePress(&log, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), log.mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&log, &move);
    QTest::mouseRelease(&log, Qt::LeftButton, {}, to);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(log.hasSelection());
    QVERIFY(log.text().startsWith(log.selectedText()));

    QTest::mouseClick(&log, Qt::RightButton, {}, QPoint(30, 24));
    QCOMPARE(clicked.count(), 1);
}

void tst_ReceiveLog::copyAndPaste()
{
    ReceiveLog log;
    const QString long_ = hexLog(40000); // past what a default QLineEdit would keep
    log.appendText(long_);
    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    log.appendText(u"1 "); // arrives between select-all and copy
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), long_);

    QGuiApplication::clipboard()->setText(u"x\r\ny"_qs);
    log.deselect();
    QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(log.text(), long_ + u"1 x y"_qs);

    log.deselect();
    QGuiApplication::clipboard()->setText(u"unchanged"_qs);
    log.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"unchanged"_qs);
}

void tst_ReceiveLog::paintsTheTail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    // Blanks show no ink, so only the end of the long texts can put ink in the box.
    QTest::addRow("short text from the left") << u"FF EF 1 "_qs << true;
    QTest::addRow("long text shows its end") << QString(20000, u' ') + u"FF EF"_qs << false;
    QTest::addRow("very long text shows its end") << QString(900000, u' ') + u"FF EF"_qs << false;
}

void tst_ReceiveLog::paintsTheTail()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);

    ReceiveLog log;
    log.resize(665, 49);
    log.appendText(text);
    QCOMPARE(log.text(), text);

    const qsizetype start = log.visibleStart();
    if (fits) {
        QCOMPARE(start, 0);
    } else {
        QVERIFY(start > 0);
        QVERIFY2(log.length() - start < 1000, "lays out only what the box can show");
    }

    const QImage image = log.grab().toImage();
    const QRgb background = log.palette().color(QPalette::Base).rgb();
    const int w = image.width();
    QCOMPARE(hasInk(image, 4, 40, background), fits);
    QCOMPARE(hasInk(image, w - 40, w - 4, background), !fits);
    if (fits)
        return;

    // The newest entry is drawn whole, not cut at the right edge. Its ink is looked for all over
    // the frame's contents: alone, its first stroke may stand on their first column.
    ReceiveLog alone;
    alone.resize(log.size());
    alone.appendText(u"FF EF");
    const QRect contents = frameContents(log);
    const int x0 = contents.left();
    const int x1 = contents.left() + contents.width();
    const auto [left, right] = inkSpan(log.grab().toImage(), x0, x1, background);
    const auto [aloneLeft, aloneRight] = inkSpan(alone.grab().toImage(), x0, x1, background);
    QVERIFY(aloneLeft >= 0);
    QCOMPARE(right - left, aloneRight - aloneLeft);
}

void tst_ReceiveLog::piecesLookAsOneLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("short log") << u"FF EF 1 3 3 0 0 "_qs;
    QTest::addRow("long log shows its end") << hexLog(3000);
    QTest::addRow("typed Chinese among bytes") << hexLog(40) + u"备注：电机 FF EF 1 "_qs;
    QTest::addRow("a run without blanks") << hexLog(40) + QString(300, u'A') + u"EF"_qs;
    QTest::addRow("digits only") << QString(u"1 2 3 40 "_qs).repeated(60);
}

// The box draws its tail from entries shaped one by one; a selection is drawn by laying out the
// tail as one text. With the selection's colours made the plain ones, both must give the same
// pixels: every entry in its place, with the glyphs the text has in its context.
void tst_ReceiveLog::piecesLookAsOneLayout()
{
    QFETCH(QString, text);
    ReceiveLog log;
    log.resize(665, 49);
    QPalette pal = log.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setBrush(group, QPalette::Highlight, pal.brush(group, QPalette::Base));
        pal.setBrush(group, QPalette::HighlightedText, pal.brush(group, QPalette::Text));
    }
    log.setPalette(pal);
    log.appendText(text);
    const QImage pieces = log.grab().toImage();
    log.selectAll();
    QVERIFY(log.hasSelection());
    const QImage whole = log.grab().toImage();
    QCOMPARE(pieces, whole);
}

void tst_ReceiveLog::newTextLooksAsAWholePaint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("cap");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("dpr");

    // Each step is appended, "|" between appends made before one paint; "s" selects everything,
    // "d" deselects, "b" removes the last character.
    const QStringList bytes = {u"FF "_qs, u"EF 1 3 "_qs, u"3 "_qs, u"40 6 0 0 4C|FF EF "_qs,
                               u"0 "_qs, u"A|B|C|D "_qs};
    for (const int dpr : {1, 2}) {
        const auto row = [&](const char *name, const QString &text, qsizetype cap,
                             const QStringList &steps) {
            QTest::addRow("%s at %dx", name, dpr) << text << cap << steps << dpr;
        };
        row("short log grows to the right", u"FF EF 1 "_qs, 0, bytes);
        row("long log moves left", hexLog(3000), 0, bytes);
        // Ink at every column, so that whatever moves past the left edge would show.
        row("dense log moves past the left edge", QString(u"88888888 "_qs).repeated(200), 0,
            bytes);
        row("at the display cap the oldest go", hexLog(900), qsizetype(2000), bytes);
        row("after typed text without a blank", hexLog(300) + u"AB"_qs, 0, bytes);
        row("after typed Chinese", hexLog(300) + u"备注：电机 "_qs, 0, bytes);
        row("new text wider than the box", hexLog(300), 0, {hexLog(200), u"FF "_qs});
        row("a selection, then more bytes", hexLog(300), 0,
            {u"FF "_qs, u"s"_qs, u"EF "_qs, u"d"_qs, u"1 "_qs});
        row("a removed character", hexLog(300), 0, {u"FF "_qs, u"b"_qs, u"EF "_qs, u"3 "_qs});
    }
}

// New bytes repaint the text area alone, from what it showed before moved to make room; that
// must give the pixels a paint of the whole box draws, at every step and scale.
void tst_ReceiveLog::newTextLooksAsAWholePaint()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, cap);
    QFETCH(QStringList, steps);
    QFETCH(int, dpr);

    ReceiveLog log;
    log.resize(665, 49);
    if (cap > 0)
        log.setDisplayCap(cap);
    log.appendText(text);
    // What new bytes repaint: the frame's contents less the text's margins.
    const QRect inner = frameContents(log).adjusted(2, 1, -2, -1);
    QCOMPARE(paintOf(log, inner, dpr, inner), paintOf(log, log.rect(), dpr, inner));
    for (const QString &step : steps) {
        if (step == u"s")
            log.selectAll();
        else if (step == u"d")
            log.deselect();
        else if (step == u"b")
            QTest::keyClick(&log, Qt::Key_Backspace);
        else
            for (const QString &part : step.split(u'|'))
                log.appendText(part);
        QCOMPARE(paintOf(log, inner, dpr, inner), paintOf(log, log.rect(), dpr, inner));
    }
}

void tst_ReceiveLog::caretTimerOnlyWhileFocused()
{
    if (QGuiApplication::styleHints()->cursorFlashTime() <= 0)
        QSKIP("the platform does not blink the caret");
    QWidget window;
    auto *log = new ReceiveLog(&window);
    auto *other = new ReceiveLog(&window);
    other->move(0, 60);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QVERIFY(!hasTimers(log));

    log->setFocus();
    QTRY_VERIFY(log->hasFocus());
    QVERIFY(hasTimers(log));

    other->setFocus();
    QTRY_VERIFY(!log->hasFocus());
    QVERIFY(!hasTimers(log));
    for (int i = 0; i < 100; ++i)
        log->appendText(u"FF ");
    QTRY_VERIFY(!hasTimers(log)); // once the text is on screen, nothing runs
}

// Text arriving in quick succession is in the log at once but repainted at most once per
// interval; the last of it still reaches the screen without more arriving, and after a pause
// the next text repaints at once. A long interval stands for "in quick succession" so that a
// slow machine cannot turn the burst into pauses.
// The window system may paint the whole box at any time (an expose, a change of the active
// window, a grab): any paint shows the text, but only a paint of the text area alone is sure to
// be the box's own repaint of appended text.
void tst_ReceiveLog::repaintsAtAHumanPace()
{
    using namespace std::chrono_literals;
    ReceiveLog log;
    log.resize(665, 49);
    log.setRepaintInterval(1h);
    log.setFocusPolicy(Qt::NoFocus); // no caret timer: the only timer is the repaint's
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    int paints = 0;
    int textPaints = 0;
    PaintSpy spy([&](const QRect &area) {
        ++paints;
        if (area != log.rect())
            ++textPaints;
    });
    log.installEventFilter(&spy);
    QCoreApplication::processEvents();

    QElapsedTimer sinceShown; // started before the box's last repaint, below
    sinceShown.start();
    paints = 0;
    log.appendText(u"FF "); // the first text after a pause: on screen at once
    QVERIFY(!hasTimers(&log));
    QTRY_VERIFY(paints >= 1);

    QCoreApplication::processEvents();
    textPaints = 0;
    for (int i = 0; i < 100; ++i)
        log.appendText(u"EF ");
    QCoreApplication::processEvents();
    QCOMPARE(textPaints, 0);
    QVERIFY(hasTimers(&log)); // one repaint waits
    const QString burst = u"FF "_qs + QString(u"EF "_qs).repeated(100);
    QCOMPARE(log.text(), burst); // nothing of the text waits
    QCOMPARE(log.historyText(), burst);
    log.selectAll();
    log.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), burst);
    log.deselect();
    QCoreApplication::processEvents();

    // The interval runs from the last repaint, which came after sinceShown started: lowered to
    // half a second more than that, it leaves the repaint waiting, however slow the machine was
    // until now. The waiting repaint then comes without more text, and no timer is left.
    paints = 0;
    log.setRepaintInterval(std::chrono::milliseconds(sinceShown.elapsed()) + 500ms);
    QVERIFY(hasTimers(&log));
    log.appendText(u"1 "); // waits with the rest
    QTRY_VERIFY(!hasTimers(&log));
    QTRY_VERIFY(paints >= 1);
    const QImage shown = log.grab().toImage();

    QElapsedTimer sinceRepaint; // started after the box's last repaint
    sinceRepaint.start();
    log.setRepaintInterval(100ms);
    QTRY_VERIFY(sinceRepaint.elapsed() > 150); // a pause longer than the interval
    paints = 0;
    log.appendText(u"2 ");
    QVERIFY(!hasTimers(&log));
    QTRY_VERIFY(paints >= 1);
    QVERIFY(log.grab().toImage() != shown);
}

void tst_ReceiveLog::screenReaderReadsTheLog()
{
    ReceiveLog log(nullptr, 10);
    log.resize(665, 49);
    log.appendText(u"AB CD EF 12 "); // "AB " has left the display
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&log);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QVERIFY(a->state().editable);
    QCOMPARE(a->text(QAccessible::Value), log.text());
    QAccessibleTextInterface *t = a->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), log.length());
    QCOMPARE(t->text(0, 3), u"CD "_qs);
    QCOMPARE(t->cursorPosition(), log.length());
    QCOMPARE(t->selectionCount(), 0);
    log.selectAll();
    int start = -1, end = -1;
    t->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, log.length());
    t->setSelection(0, 3, 5);
    QCOMPARE(log.selectedText(), u"EF"_qs);
}

QTEST_MAIN(tst_ReceiveLog)
#include "tst_receivelog.moc"
