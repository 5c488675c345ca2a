// Finding the shape under the pointer: ShapeHitTest::topmostAt on pictures of 500,000 records, against
// a bare baseline run side by side on the same records and pixels: one loop over all the records'
// bounding boxes, counting those that hold the point (what a scan that finds nothing costs at least). Pictures: Illuminate Snake (filled circles), Vortex (lines) and
// Colorful Void (filled triangles and lines), drawn by the brush from made-up peaks and levels;
// views: the whole picture and a 20x zoom, at 1200 x 800. 200 pixels a view, fixed seed.
// Goal: every lookup under 30 ms. Each lookup is timed in processor time of the thread (what the
// lookup costs, whatever else the machine runs) and in wall time (what a user waits on this machine).
// Usage: QT_QPA_PLATFORM=offscreen bench_hit_test [records]   (500000)

#include "brush/AlgorithmCatalogue.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "painting/PicturePainter.h"
#include "painting/ShapeHitTest.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Processor and wall milliseconds of one call.
struct Timing {
    std::vector<double> cpu, wall;
    template <class F> void time(F &&call)
    {
        const double cpuStart = threadMs();
        const auto wallStart = Clock::now();
        call();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count());
        cpu.push_back(threadMs() - cpuStart);
    }
};

double longest(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Draws algorithm `number` from made-up chunks (peaks sweeping 30 to 4000 Hz, levels 0 to 250000)
// until the picture holds `records` records.
void drawUntil(RenderList &rl, int number, int records)
{
    PaintBrush brush(rl);
    const AlgorithmInfo *info = algorithmByNumber(number);
    if (info->reset)
        (brush.*(info->reset))();
    brush.currentAlgorithm = number;
    brush.bindRun(std::make_shared<FrequencyList>());
    for (int c = 0; rl.view().length() < records; ++c) {
        const double f = 30 + (c * 53) % 3970;
        brush.draw({f, f * 1.5}, c, double((c * 104729) % 250000));
    }
}

// The bare scan: how many records' boxes hold the world point.
int boxesHolding(const RenderList::View &records, QPointF at)
{
    int holding = 0;
    for (int i = records.length() - 1; i >= 0; --i) {
        const ShapeRecord &r = *records.get(i);
        const auto &g = r.geometry;
        double lowX = g[0], highX = g[0], lowY = g[1], highY = g[1];
        const int corners = r.kind == Triangle ? 3 : r.kind == Line || r.kind == Rectangle ? 2 : 1;
        for (int k = 1; k < corners; ++k) {
            lowX = std::min(lowX, g[2 * k]);
            highX = std::max(highX, g[2 * k]);
            lowY = std::min(lowY, g[2 * k + 1]);
            highY = std::max(highY, g[2 * k + 1]);
        }
        if (r.kind == Circle) {
            lowX -= g[2];
            highX += g[2];
            lowY -= g[2];
            highY += g[2];
        }
        holding += at.x() >= lowX && at.x() <= highX && at.y() >= lowY && at.y() <= highY;
    }
    return holding;
}

void measure(const char *name, int number, int recordCount)
{
    RenderList rl;
    drawUntil(rl, number, recordCount);
    const RenderList::View records = rl.view();
    struct ViewCase {
        const char *name;
        double zoom;
    };
    for (const ViewCase &view : {ViewCase{"whole picture", 1}, ViewCase{"zoom 20", 20}}) {
        const PicturePainter painter(1200, 800, view.zoom);
        ShapeHitTest hits(painter);
        QRandomGenerator random(7);
        Timing scan, bare;
        int found = 0;
        int boxed = 0;
        for (int k = 0; k < 200; ++k) {
            const QPoint pixel(random.bounded(1200), random.bounded(800));
            // Side by side, alternating which goes first.
            for (int order = 0; order < 2; ++order) {
                if ((order + k) % 2 == 0)
                    scan.time([&] { found += hits.topmostAt(records, pixel).has_value(); });
                else
                    bare.time([&] { boxed += boxesHolding(records, painter.worldAt(pixel + QPointF(0.5, 0.5))) > 0; });
            }
        }
        std::printf("%-16s %-13s %d records, %3d/200 pixels on a shape, %3d in a box: lookup cpu median %5.2f ms, "
                    "longest %6.2f ms (goal < 30: %s), wall longest %6.2f ms; bare full box scan cpu median %5.2f ms, "
                    "longest %6.2f ms; longest lookup / bare median %.2f\n",
                    name, view.name, records.length(), found, boxed, median(scan.cpu), longest(scan.cpu),
                    longest(scan.cpu) < 30 ? "met" : "missed", longest(scan.wall), median(bare.cpu),
                    longest(bare.cpu), longest(scan.cpu) / median(bare.cpu));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500000;
    measure("Illuminate Snake", 8, records);
    measure("Vortex", 7, records);
    measure("Colorful Void", 6, records);
    return 0;
}
