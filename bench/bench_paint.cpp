// The canvas's painting costs, each against a baseline run side by side in the same process:
//   1. a full pass of a long Colorful Void picture (mostly filled triangles, each 250 strip fills,
//      plus the grey outlines) against the bare QPainter calls of the same primitives on the same
//      image, their pixel rectangles and lines worked out beforehand;
//   2. on-screen growth frames of an Illuminate Snake at chunk size 1024 (made-up peaks and levels
//      that sweep their ranges), at the start of the run against its end;
//   3. the longest time a worker appending that picture waited for the render list's lock while
//      the canvas repainted and redrew on the GUI thread;
//   4. the redraw after a wheel notch on the finished Snake, timed to the canvas's settling, its
//      bands painted on all cores against one thread, rounds alternating; with the longest stall of the GUI
//      event loop during each;
//   5. the bytes a shape record takes, and the resident memory a 60-minute Snake's records take
//      against their count times the record's size (and times the size of the earlier layouts).
// Usage: QT_QPA_PLATFORM=offscreen bench_paint [minutes] [passes]   (10 minutes, 5 passes)

#include "brush/ColorfulVoid.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "painting/BandedPass.h"
#include "painting/PicturePainter.h"
#include "painting/RiemannFill.h"
#include "window/PictureCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

const QSize screenSize(1200, 800);
constexpr int framesPerSecond1024 = 44100 / 1024; // chunks a second at chunk size 1024

// Peaks and level of made-up chunk c, sweeping their ranges so that many sizes and hues occur.
FreqEntry peaksOf(int c)
{
    const double f = 20 + (c * 37) % 2000;
    return {f, f * 1.25};
}
double levelOf(int c)
{
    return double((c * 7919) % 300000);
}

// What the painter's calls come to for one record, worked out before the timing.
struct BarePrimitive {
    QColor col;
    std::vector<QRect> fills; // strips of a filled triangle
    std::vector<QLine> lines; // sides of an outlined triangle, or a line
};

std::vector<BarePrimitive> barePrimitives(const RenderList::View &records, const PicturePainter &painter)
{
    std::vector<BarePrimitive> out;
    for (int i = 0; i < records.length(); ++i) {
        const ShapeRecord &r = *records.get(i);
        const auto &g = r.geometry;
        BarePrimitive p{r.colour(), {}, {}};
        if (r.kind == Triangle && r.fill) {
            StripWalk walk(r);
            Strip s;
            while (walk.next(s))
                p.fills.emplace_back(painter.XYtoQPoint(s.sx, s.sy), painter.XYtoQPoint(s.ex, s.ey));
        } else if (r.kind == Triangle) {
            const QPoint a = painter.XYtoQPoint(g[0], g[1]), b = painter.XYtoQPoint(g[2], g[3]),
                         c = painter.XYtoQPoint(g[4], g[5]);
            p.lines = {QLine(a, b), QLine(b, c), QLine(c, a)};
        } else if (r.kind == Line) {
            p.lines = {QLine(painter.XYtoQPoint(g[0], g[1]), painter.XYtoQPoint(g[2], g[3]))};
        } else {
            std::fprintf(stderr, "unexpected record kind %d in the Colorful Void picture\n", r.kind);
            std::exit(1);
        }
        out.push_back(std::move(p));
    }
    return out;
}

void fullPassAgainstBareCalls(int minutes, int passes)
{
    // Colorful Void runs at chunk size 16384.
    const int chunks = minutes * 60 * 44100 / 16384;
    RenderList rl;
    VoidState state;
    std::vector<BrushTriangle> store;
    for (int c = 0; c < chunks; ++c)
        colorfulVoid(state, store, peaksOf(c), levelOf(c), rl);
    const RenderList::View records = rl.view();

    QImage image(screenSize, QImage::Format_ARGB32_Premultiplied);
    const PicturePainter painter(screenSize.width(), screenSize.height());
    const std::vector<BarePrimitive> bare = barePrimitives(records, painter);
    size_t strips = 0;
    for (const BarePrimitive &p : bare)
        strips += p.fills.size();

    const auto fullPass = [&] {
        QPainter qp(&image);
        PicturePainter(screenSize.width(), screenSize.height()).paint(qp, records, Qt::white);
    };
    const auto bareCalls = [&] {
        QPainter qp(&image);
        qp.fillRect(0, 0, screenSize.width(), screenSize.height(), QColor(Qt::white));
        for (const BarePrimitive &p : bare) {
            qp.setPen(p.col);
            for (const QRect &r : p.fills)
                qp.fillRect(r, p.col);
            for (const QLine &l : p.lines)
                qp.drawLine(l);
        }
        qp.setPen(QColor(0, 0, 0));
        qp.drawRect(0, 0, screenSize.width() - 1, screenSize.height() - 1);
    };
    fullPass(); // warm-up
    bareCalls();
    std::vector<double> passTimes, bareTimes;
    for (int p = 0; p < passes; ++p) {
        auto start = Clock::now();
        fullPass();
        passTimes.push_back(secondsSince(start));
        start = Clock::now();
        bareCalls();
        bareTimes.push_back(secondsSince(start));
    }
    const double pass = percentile(passTimes, 0.5), baseline = percentile(bareTimes, 0.5);
    std::printf("full pass, Colorful Void %d min (%d records, %zu strips) at %dx%d, median of %d:\n", minutes,
                records.length(), strips, screenSize.width(), screenSize.height(), passes);
    std::printf("  pass %.1f ms, bare QPainter calls %.1f ms, ratio %.2f (goal <= 1.2)\n", pass * 1e3,
                baseline * 1e3, pass / baseline);
}

// An Illuminate Snake brush drawing into a render list that a shown, screen-sized canvas paints.
struct SnakeOnScreen {
    SnakeOnScreen()
    {
        brush.currentAlgorithm = 8;
        brush.resetIlluminateSnake();
        canvas.resize(screenSize);
        canvas.show();
    }
    RenderList rl;
    PaintBrush brush{rl};
    PictureCanvas canvas{nullptr, rl};
};

// One worker appends a whole Illuminate Snake as fast as it can while the GUI thread repaints the
// canvas every 16 ms and zooms every 200 ms (each zoom starts a full redraw).
void appendWaitsDuringPaints(int minutes)
{
    const int chunks = minutes * 60 * framesPerSecond1024;
    SnakeOnScreen snake;
    RenderList &rl = snake.rl;
    PaintBrush &brush = snake.brush;
    PictureCanvas &canvas = snake.canvas;

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int c = 0; c < chunks; ++c)
            brush.draw(peaksOf(c), c, levelOf(c));
        done = true;
    });
    QTimer frames, zooms;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        canvas.repaint();
        if (done)
            QApplication::quit();
    });
    QObject::connect(&zooms, &QTimer::timeout, [&] {
        canvas.zoomFactor = canvas.zoomFactor > 2 ? 1 : canvas.zoomFactor * 1.1;
        canvas.repaint();
    });
    frames.start(16);
    zooms.start(200);
    const auto start = Clock::now();
    QApplication::exec();
    worker.join();
    std::printf("worker appending %d records (%.1f s) under repaints and redraws: longest lock wait %.3f ms (goal < 1 ms)\n",
                rl.view().length(), secondsSince(start), rl.longestAppendWait().count() / 1e6);
}

void waitUntilSettled(PictureCanvas &canvas)
{
    while (!canvas.settled()) {
        canvas.update();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Processor time of the calling thread, or of the whole process.
double processorSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}
double threadSeconds()
{
    return processorSeconds(CLOCK_THREAD_CPUTIME_ID);
}

struct Redraw {
    double settledMs;
    double longestStallMs; // of the GUI event loop, ticking every millisecond
    double coresUsed;      // the process's processor time over the wall time
};

// One wheel notch over the canvas's centre, timed to the end of the full redraw it starts.
Redraw wheelNotchRedraw(PictureCanvas &canvas, int notch)
{
    waitUntilSettled(canvas);
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticks.start(1);
    sinceTick.start();
    const auto start = Clock::now();
    const double processorStart = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const QPointF middle(canvas.width() / 2.0, canvas.height() / 2.0);
    QWheelEvent wheel(middle, middle, QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&canvas, &wheel);
    // No repaints asked meanwhile: each would paint the preview again on the GUI thread, taking a
    // core from the bands, where a finished picture on screen asks for none. The redraw's end asks
    // for the one that shows it.
    while (!canvas.settled()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall = secondsSince(start);
    return {wall * 1e3, longestStall / 1e6, (processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processorStart) / wall};
}

// Growth frames as the worker asks for them, one a chunk, timed at the start and the end of the
// run; then the redraws after wheel notches on the finished picture, on one thread and on all cores.
void growthFramesAndRedrawStall(int minutes)
{
    const int chunks = minutes * 60 * framesPerSecond1024;
    const int sample = std::min(1000, chunks / 4);
    SnakeOnScreen snake;
    RenderList &rl = snake.rl;
    PaintBrush &brush = snake.brush;
    PictureCanvas &canvas = snake.canvas;

    std::vector<double> first, last;
    for (int c = 0; c < chunks; ++c) {
        brush.draw(peaksOf(c), c, levelOf(c));
        const bool timed = c < sample || c >= chunks - sample;
        if (c == 0 || c == chunks - sample)
            waitUntilSettled(canvas); // the first frame's redraw, or the catch-up of the middle
        if (!timed && c % 16 != 0)
            continue;
        const auto start = Clock::now();
        canvas.repaint();
        const double s = secondsSince(start);
        if (timed)
            (c < sample ? first : last).push_back(s);
    }
    const double firstMedian = percentile(first, 0.5), lastMedian = percentile(last, 0.5);
    std::printf("growth frames, Illuminate Snake %d min at 1024 (%d records), %d frames each:\n", minutes,
                rl.view().length(), sample);
    std::printf("  start: median %.3f ms, p99 %.3f ms; end: median %.3f ms, p99 %.3f ms\n", firstMedian * 1e3,
                percentile(first, 0.99) * 1e3, lastMedian * 1e3, percentile(last, 0.99) * 1e3);
    std::printf("  end / start (medians) %.2f (goal <= 1.5, both < 2 ms)\n", lastMedian / firstMedian);

    // Notches in and out by turns, so the view stays near the whole picture; one thread and all
    // cores by turns, so both see the same load.
    const int threads = redrawThreadsForThisMachine();
    constexpr int rounds = 3;
    std::vector<double> oneThread, allThreads, oneThreadCores, allThreadsCores;
    double oneThreadStall = 0, allThreadsStall = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int count : {1, threads}) {
            canvas.redrawThreads = count;
            const Redraw redraw = wheelNotchRedraw(canvas, round % 2 == 0 ? 120 : -120);
            (count == 1 ? oneThread : allThreads).push_back(redraw.settledMs);
            (count == 1 ? oneThreadCores : allThreadsCores).push_back(redraw.coresUsed);
            double &stall = count == 1 ? oneThreadStall : allThreadsStall;
            stall = std::max(stall, redraw.longestStallMs);
        }
    }
    const double one = percentile(oneThread, 0.5), all = percentile(allThreads, 0.5);
    std::printf("wheel notch on the finished picture, redraw settled (median of %d): %d threads %.0f ms, one thread "
                "%.0f ms: ratio %.2f (goal <= 0.6)\n",
                rounds, threads, all, one, all / one);
    std::printf("  longest event-loop stall: %d threads %.1f ms, one thread %.1f ms (goal < 50 ms)\n", threads,
                allThreadsStall, oneThreadStall);
    std::printf("  cores the process got meanwhile (median; a busy machine gives fewer): %d threads %.2f, one thread "
                "%.2f\n",
                threads, percentile(allThreadsCores, 0.5), percentile(oneThreadCores, 0.5));

    // What cutting into bands costs by itself: the bands painted one after the other on this
    // thread, against one plain pass, in processor time of this thread, passes alternating.
    const RenderList::View records = rl.view();
    PicturePainter painter(canvas.width(), canvas.height(), canvas.zoomFactor, canvas.center);
    const std::atomic<bool> cancelled{false};
    std::vector<double> plain, banded;
    for (int round = 0; round < rounds; ++round) {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        double start = threadSeconds();
        {
            QPainter qp(&image);
            painter.paint(qp, records, canvas.backgroundColor);
        }
        plain.push_back(threadSeconds() - start);
        start = threadSeconds();
        paintInBands(image, painter, records, canvas.backgroundColor, 1, cancelled);
        banded.push_back(threadSeconds() - start);
    }
    std::printf("  the bands one after the other on one thread: %.0f ms of processor time against %.0f ms for one "
                "plain pass: ratio %.2f\n",
                percentile(banded, 0.5) * 1e3, percentile(plain, 0.5) * 1e3,
                percentile(banded, 0.5) / percentile(plain, 0.5));
}

// Resident memory of this process in KiB, from the kernel's own count.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long kib = 0;
        if (key == "VmRSS:" && status >> kib)
            return kib;
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

// The records of a 60-minute Snake at chunk size 1024 in a render list, with no canvas: the
// resident memory they add against their count times the record's size.
void recordMemory()
{
    constexpr int minutes = 60;
    const long before = residentKiB();
    RenderList rl;
    PaintBrush brush{rl};
    brush.currentAlgorithm = 8;
    brush.resetIlluminateSnake();
    const int chunks = minutes * 60 * framesPerSecond1024;
    for (int c = 0; c < chunks; ++c)
        brush.draw(peaksOf(c), c, levelOf(c));
    const double added = (residentKiB() - before) / 1024.0;
    const double count = rl.view().length();
    const auto mib = [count](double bytes) { return count * bytes / (1 << 20); };
    std::printf("shape records: %zu bytes each (goal <= 56; 88 before, 80 before the origin stamp)\n",
                sizeof(ShapeRecord));
    std::printf("Illuminate Snake %d min at 1024: %.0f records, resident memory %.1f MiB over the start; "
                "count x %zu = %.1f MiB, x 88 = %.1f MiB, x 80 = %.1f MiB\n",
                minutes, count, added, sizeof(ShapeRecord), mib(sizeof(ShapeRecord)), mib(88), mib(80));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    recordMemory(); // first, while the heap holds nothing freed that its records could reuse
    fullPassAgainstBareCalls(minutes, passes);
    growthFramesAndRedrawStall(minutes);
    appendWaitsDuringPaints(minutes);
    return 0;
}
