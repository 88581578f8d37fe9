// SPDX-License-Identifier: MIT
// Appending one receive chunk's text to the receive-log box, with and without the repaint that
// follows, at several lengths of log. The box must cost the same per chunk after hours of
// traffic as on an empty log: a full 9600-baud line adds a 10-byte reply's 23 characters every
// 10.4 ms, about 2,900 characters a second.
//
// The box is shown on its own, at the size Text16 has in the window, on whatever platform
// QT_QPA_PLATFORM names (offscreen when it names none).
//
// `PlainText/*` and `PlainTextTail/*` measure the same appends on PlainTextLog, the box built on
// QPlainTextEdit (the whole display in its document, or only its newest kTailDocument
// characters), for comparison. `--grab DIR` instead writes pictures of both boxes holding the
// same text, at the scale QT_SCALE_FACTOR gives, for comparing their looks.

#include "benchmain.h"
#include "paintcounter.h"
#include "plaintextlog.h"
#include "receivelog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pelx;
using pelx::bench::PlainTextLog;

namespace {

const QString kReply = QStringLiteral("FF EF 1 3 3 0 0 0 0 E5 "); // a 10-byte reply's log text

constexpr int kLogWidth = 665; // pixels: Text16 in the window
constexpr int kLogHeight = 49; // pixels
// Log lengths below the cap are measured in a box whose cap lies far above them, so that
// nothing is dropped. The log is put back to its length (untimed) once it has grown by 2 % or
// by kMinRefill appends, whichever is more: little enough drift for the figure to belong to
// its length, and less than the room its buffer has left after the refill, so that no timed
// append pays for copying the whole log.
constexpr qsizetype kUncapped = 16'000'000; // characters
constexpr std::int64_t kMinRefill = 128;    // appends
// The bounded document of PlainTextTail: more than twice what the box shows (about 95
// characters), so that the newest reply always stands whole in it.
constexpr qsizetype kTailDocument = 256; // characters

// `length` characters of log made of whole replies (the last one cut short when needed).
QString logOf(qsizetype length)
{
    QString text = kReply.repeated(length / kReply.size() + 1);
    text.truncate(length);
    return text;
}

enum class Repaint : std::uint8_t {
    None,             // append only: what the data structure costs
    EventLoop,        // append, then run the posted events: the repaint the window would do
    EventLoopFocused, // the same with the keyboard focus on the box, as after a click clears it
};

void runPending()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Bytes the heap has handed out and not taken back, large blocks (mapped on their own) included.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The widgets measured, behind the few calls the benchmark makes of them.
enum class Box : std::uint8_t {
    Own,           // ReceiveLog, the console's box
    PlainText,     // PlainTextLog with the whole display in its document
    PlainTextTail, // PlainTextLog with a document of the display's newest kTailDocument characters
};

struct Fixture
{
    virtual ~Fixture() = default;
    virtual QWidget *widget() = 0;
    virtual QWidget *painted() = 0; // where the text's paints arrive
    virtual void setText(const QString &text) = 0;
    virtual void appendText(QStringView text) = 0;
    virtual QString text() const = 0;
    virtual qsizetype length() const = 0;
    // False when what the box draws from is not the newest part of its text.
    virtual bool holdsTail() const { return true; }
};

struct OwnFixture final : Fixture
{
    explicit OwnFixture(qsizetype cap) : log(nullptr, cap)
    {
        // Every append is repainted, so that the figure is the cost of one append and its
        // repaint (the window repaints at most every ReceiveLog::kRepaintInterval).
        log.setRepaintInterval(std::chrono::milliseconds(0));
    }
    QWidget *widget() override { return &log; }
    QWidget *painted() override { return &log; }
    void setText(const QString &text) override { log.setText(text); }
    void appendText(QStringView text) override { log.appendText(text); }
    QString text() const override { return log.text(); }
    qsizetype length() const override { return log.length(); }
    ReceiveLog log;
};

struct PlainTextFixture final : Fixture
{
    PlainTextFixture(qsizetype cap, qsizetype bound) : documentCap(bound), log(nullptr, cap, bound)
    {
    }
    QWidget *widget() override { return &log; }
    QWidget *painted() override { return log.viewport(); }
    void setText(const QString &text) override { log.setText(text); }
    void appendText(QStringView text) override { log.appendText(text); }
    QString text() const override { return log.text(); }
    qsizetype length() const override { return log.length(); }
    bool holdsTail() const override
    {
        const QString shown = log.text();
        const QString held = log.toPlainText();
        return held.size() ==
                   std::min(shown.size(), documentCap > 0 ? documentCap : shown.size()) &&
               shown.endsWith(held);
    }
    qsizetype documentCap;
    PlainTextLog log;
};

std::unique_ptr<Fixture> makeFixture(Box box, qsizetype cap)
{
    switch (box) {
    case Box::Own:
        return std::make_unique<OwnFixture>(cap);
    case Box::PlainText:
        return std::make_unique<PlainTextFixture>(cap, 0);
    case Box::PlainTextTail:
        return std::make_unique<PlainTextFixture>(cap, kTailDocument);
    }
    return nullptr;
}

// state.range(0): the log's length in characters before the appends; state.range(1): the
// display cap, or 0 for a cap that is never reached.
void benchAppend(benchmark::State &state, Box box, Repaint repaint)
{
    const auto length = static_cast<qsizetype>(state.range(0));
    const qsizetype cap = state.range(1) > 0 ? static_cast<qsizetype>(state.range(1)) : kUncapped;
    const bool atCap = length >= cap;
    const std::int64_t refillEvery =
        std::max<std::int64_t>(kMinRefill, length / 50 / kReply.size());

    const QString prefill = logOf(length);
    const double heapBefore = heapBytes();
    const std::unique_ptr<Fixture> fixture = makeFixture(box, cap);
    QWidget &log = *fixture->widget();
    log.resize(kLogWidth, kLogHeight);
    log.show();
    if (!QTest::qWaitForWindowExposed(&log)) {
        state.SkipWithError("the box was never exposed");
        return;
    }
    if (repaint == Repaint::EventLoopFocused) {
        log.activateWindow();
        log.setFocus();
    } else {
        log.clearFocus();
    }
    runPending();

    // Puts the log back to `length` characters and gives its buffer room to grow, so that the
    // timed appends do not pay for copying a log that a running console would have grown by
    // doubling long before.
    const auto refill = [&] {
        fixture->setText(prefill);
        fixture->appendText(kReply);
        runPending();
    };
    refill();
    // What the box holds at this length, its text and its buffer's room included.
    state.counters["heap_MiB"] = (heapBytes() - heapBefore) / (1024.0 * 1024.0);

    PaintCounter counter;
    fixture->painted()->installEventFilter(&counter);
    std::int64_t sinceRefill = 0;
    for (auto _ : state) {
        fixture->appendText(kReply);
        if (repaint != Repaint::None)
            runPending();
        if (!atCap && ++sinceRefill == refillEvery) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
            sinceRefill = 0;
        }
    }
    fixture->painted()->removeEventFilter(&counter);

    const std::int64_t refills = atCap ? 0 : state.iterations() / refillEvery;
    const double paintsPerAppend =
        static_cast<double>(counter.paints - refills) / static_cast<double>(state.iterations());
    state.counters["paints"] = paintsPerAppend;
    state.counters["length"] = static_cast<double>(fixture->length());
    if (repaint != Repaint::None && paintsPerAppend < 0.99)
        state.SkipWithError("the box was not repainted after every append");
    if (atCap && fixture->length() > cap)
        state.SkipWithError("the box holds more than its cap");
    if (!fixture->text().endsWith(kReply))
        state.SkipWithError("the box does not end with the appended text");
    if (!fixture->holdsTail())
        state.SkipWithError("the box's document is not the newest part of its text");
}

// The parts of one repaint, measured alone on an image of the box's size, so that a change in
// the figures above can be traced to the style's frame, the layout of the tail or its drawing.
enum class Part : std::uint8_t { Frame, FocusedFrame, TailLayout, TailDraw };

void benchPart(benchmark::State &state, Part part)
{
    ReceiveLog log;
    log.resize(kLogWidth, kLogHeight);
    QImage image(log.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);

    QStyleOptionFrame opt;
    opt.initFrom(&log);
    opt.rect = log.rect();
    opt.lineWidth = log.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &log);
    opt.state |= QStyle::State_Sunken;
    if (part == Part::FocusedFrame)
        opt.state |= QStyle::State_HasFocus;

    // The tail the box lays out: as many replies' characters as blanks fit across it.
    const qreal blank = QFontMetricsF(log.font()).horizontalAdvance(QChar(u' '));
    const QString tail = logOf(static_cast<qsizetype>(kLogWidth / blank) + 2);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    QTextLayout layout;
    const auto layOut = [&] {
        layout.clearLayout();
        layout.setText(tail);
        layout.setFont(log.font());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(kLogWidth);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
    };
    layOut();

    for (auto _ : state) {
        switch (part) {
        case Part::Frame:
        case Part::FocusedFrame: {
            QPainter p(&image);
            log.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, &log);
            break;
        }
        case Part::TailLayout:
            layOut();
            break;
        case Part::TailDraw: {
            QPainter p(&image);
            p.setClipRect(image.rect());
            layout.draw(&p, QPointF(0, 0), {}, image.rect());
            break;
        }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tail"] = static_cast<double>(tail.size());
    state.SetLabel(log.style()->name().toStdString());
}

void registerAll()
{
    const struct
    {
        const char *name;
        Repaint repaint;
    } kKinds[] = {
        {"Append", Repaint::None},
        {"AppendRepaint", Repaint::EventLoop},
        {"AppendRepaintFocused", Repaint::EventLoopFocused},
    };
    for (const auto &kind : kKinds) {
        benchmark::RegisterBenchmark(kind.name, benchAppend, Box::Own, kind.repaint)
            ->ArgNames({"length", "cap"})
            ->Args({0, 0})
            ->Args({10'000, 0})
            ->Args({100'000, 0})
            ->Args({1'000'000, 0})
            ->Args({4'000'000, 0})
            // At the cap every append drops the oldest entries to the spool file.
            ->Args({10'000, 10'000})
            ->Args({ReceiveLog::kDisplayCap, ReceiveLog::kDisplayCap})
            ->Unit(benchmark::kMicrosecond);
    }
    // The same on Qt's text widget, up to the display cap (past it the display stays at the
    // cap). A whole display of a million characters is one text block laid out again on every
    // append, so these take long.
    const struct
    {
        const char *prefix;
        Box box;
    } kPlainBoxes[] = {{"PlainText/", Box::PlainText}, {"PlainTextTail/", Box::PlainTextTail}};
    for (const auto &plain : kPlainBoxes) {
        for (const auto &kind : kKinds) {
            const std::string name = std::string(plain.prefix) + kind.name; // copied
            benchmark::RegisterBenchmark(name.c_str(), benchAppend, plain.box, kind.repaint)
                ->ArgNames({"length", "cap"})
                ->Args({0, 0})
                ->Args({10'000, 0})
                ->Args({100'000, 0})
                ->Args({10'000, 10'000})
                ->Args({ReceiveLog::kDisplayCap, ReceiveLog::kDisplayCap})
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("Part/Frame", benchPart, Part::Frame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/FocusedFrame", benchPart, Part::FocusedFrame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/TailLayout", benchPart, Part::TailLayout)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/TailDraw", benchPart, Part::TailDraw)
        ->Unit(benchmark::kMicrosecond);
}

// Writes DIR/<box>-<text>.png for both boxes, each holding the same text: a few replies that fit
// the box, and a log wider than the box (shown scrolled to its end). The scale is the
// platform's (QT_SCALE_FACTOR); the pictures are at device pixels.
int grabPictures(const QString &dir)
{
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 1;
    }
    const struct
    {
        const char *name;
        QString text;
    } kTexts[] = {{"short", kReply.repeated(3)}, {"long", logOf(10'000)}};
    const struct
    {
        const char *name;
        Box box;
    } kBoxes[] = {{"receivelog", Box::Own}, {"plaintext", Box::PlainText}};
    for (const auto &text : kTexts) {
        for (const auto &box : kBoxes) {
            const std::unique_ptr<Fixture> fixture = makeFixture(box.box, kUncapped);
            QWidget &log = *fixture->widget();
            log.resize(kLogWidth, kLogHeight);
            fixture->setText(text.text);
            log.show();
            if (!QTest::qWaitForWindowExposed(&log)) {
                std::fprintf(stderr, "the box was never exposed\n");
                return 1;
            }
            log.clearFocus();
            runPending();
            const QString path =
                QStringLiteral("%1/%2-%3.png")
                    .arg(dir, QLatin1StringView(box.name), QLatin1StringView(text.name));
            if (!log.grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--grab") == 0)
        return grabPictures(QString::fromLocal8Bit(argv[2]));
    registerAll();
    return pelx::bench::RunBenchmarks(argc, argv);
}
