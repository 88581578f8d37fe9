// SPDX-License-Identifier: MIT
// Appending one receive chunk's text to the receive-log box, with and without the repaint that
// follows, at several lengths of log. The box must cost the same per chunk after hours of
// traffic as on an empty log: a full 9600-baud line adds a 10-byte reply's 23 characters every
// 10.4 ms, about 2,900 characters a second.
//
// The box is shown on its own, at the size Text16 has in the window, on whatever platform
// QT_QPA_PLATFORM names (offscreen when it names none).

#include "benchmain.h"
#include "paintcounter.h"
#include "receivelog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace pelx;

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

// state.range(0): the log's length in characters before the appends; state.range(1): the
// display cap, or 0 for a cap that is never reached.
void benchAppend(benchmark::State &state, Repaint repaint)
{
    const auto length = static_cast<qsizetype>(state.range(0));
    const qsizetype cap = state.range(1) > 0 ? static_cast<qsizetype>(state.range(1)) : kUncapped;
    const bool atCap = length >= cap;
    const std::int64_t refillEvery =
        std::max<std::int64_t>(kMinRefill, length / 50 / kReply.size());

    ReceiveLog log(nullptr, cap);
    log.resize(kLogWidth, kLogHeight);
    // Every append is repainted, so that the figure is the cost of one append and its repaint
    // (the window repaints at most every ReceiveLog::kRepaintInterval).
    log.setRepaintInterval(std::chrono::milliseconds(0));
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

    const QString prefill = logOf(length);
    // Puts the log back to `length` characters and gives its buffer room to grow, so that the
    // timed appends do not pay for copying a log that a running console would have grown by
    // doubling long before.
    const auto refill = [&] {
        log.setText(prefill);
        log.appendText(kReply);
        runPending();
    };
    refill();

    PaintCounter counter;
    log.installEventFilter(&counter);
    std::int64_t sinceRefill = 0;
    for (auto _ : state) {
        log.appendText(kReply);
        if (repaint != Repaint::None)
            runPending();
        if (!atCap && ++sinceRefill == refillEvery) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
            sinceRefill = 0;
        }
    }
    log.removeEventFilter(&counter);

    const std::int64_t refills = atCap ? 0 : state.iterations() / refillEvery;
    const double paintsPerAppend =
        static_cast<double>(counter.paints - refills) / static_cast<double>(state.iterations());
    state.counters["paints"] = paintsPerAppend;
    state.counters["length"] = static_cast<double>(log.length());
    if (repaint != Repaint::None && paintsPerAppend < 0.99)
        state.SkipWithError("the box was not repainted after every append");
    if (atCap && log.length() > cap)
        state.SkipWithError("the box holds more than its cap");
    if (!log.text().endsWith(kReply))
        state.SkipWithError("the box does not end with the appended text");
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
        benchmark::RegisterBenchmark(kind.name, benchAppend, kind.repaint)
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
    benchmark::RegisterBenchmark("Part/Frame", benchPart, Part::Frame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/FocusedFrame", benchPart, Part::FocusedFrame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/TailLayout", benchPart, Part::TailLayout)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Part/TailDraw", benchPart, Part::TailDraw)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    QApplication app(argc, argv);
    registerAll();
    return pelx::bench::RunBenchmarks(argc, argv);
}
