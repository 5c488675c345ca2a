// Paint-pass throughput on a long Colorful Void picture: mostly filled triangles, each costing 250
// strip fills, plus the grey outlines. Usage: bench_paint [chunks] [passes]
#include "brush/ColorfulVoid.h"
#include "canvas/PicturePainter.h"
#include "canvas/RenderList.h"
#include "canvas/RiemannFill.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int chunks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // Levels and peaks sweep their ranges so that both weights and many hues occur.
    RenderList rl;
    VoidState state;
    std::vector<BrushTriangle> store;
    for (int c = 0; c < chunks; ++c) {
        const double f = 20 + (c * 37) % 2000;
        colorfulVoid(state, store, {f, f}, double((c * 7919) % 300000), rl);
    }

    const RenderList::View picture = rl.view();
    const int records = picture.length();
    int filled = 0;
    for (int i = 0; i < records; ++i)
        filled += picture.get(i)->kind == Triangle && picture.get(i)->fill;

    // The strips alone, without any pixels, to tell the fill's arithmetic from the toolkit's work.
    const auto stripStart = Clock::now();
    size_t strips = 0;
    for (int i = 0; i < records; ++i)
        if (picture.get(i)->kind == Triangle)
            strips += riemannStrips(*picture.get(i)).size();
    const double stripSeconds = secondsSince(stripStart);

    QImage image(1200, 800, QImage::Format_RGB32);
    PicturePainter painter(1200, 800);
    const auto paintOnce = [&] {
        QPainter qp(&image);
        painter.paint(qp, rl, QColor(Qt::white));
    };
    paintOnce(); // warm-up

    double best = 1e300;
    double total = 0;
    for (int p = 0; p < passes; ++p) {
        const auto start = Clock::now();
        paintOnce();
        const double s = secondsSince(start);
        best = std::min(best, s);
        total += s;
    }

    std::printf("picture: %d chunks, %d records, %d filled triangles, %zu strips\n", chunks, records, filled, strips);
    std::printf("strips only: %.1f ms, %.0f filled triangles/s\n", stripSeconds * 1e3, filled / stripSeconds);
    std::printf("paint 1200x800, %d passes: best %.1f ms, mean %.1f ms\n", passes, best * 1e3, total / passes * 1e3);
    std::printf("best pass: %.0f records/s, %.0f filled triangles/s\n", records / best, filled / best);
    return 0;
}
