#include "brush/ColorfulVoid.h"

#include "brush/ChunkScales.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// How slowly the square shrinks: 30 for quiet chunks, 15 for loud ones, and in between a band that
// starts near 15 just above 10000 and climbs towards 30 (the jumps at both ends are intended).
double weightedFreqVal(double level)
{
    return levelRamp(level, 30, 15, 15, 15);
}

ShapeRecord line(const BrushPoint &a, const BrushPoint &b, const QColor &col)
{
    return makeLine(a.x, a.y, b.x, b.y, col);
}

} // namespace

void colorfulVoid(VoidState &s, std::vector<BrushTriangle> &triangles, const FreqEntry &data, double level,
                  RenderList &rl)
{
    const int Hue = frequencyHue(data);
    const QColor TriCol = QColor::fromHsv(Hue, 255, 130, 255);
    const QColor LineCol = QColor::fromHsv(Hue, 0, 200, 255);

    auto &C = s.corners;
    if (std::sqrt(C[0].x * C[0].x + C[0].y * C[0].y) > 0.05) {
        const double W = weightedFreqVal(level);
        // Every corner slides 1/(W + 1) of the way towards the one before it, all from the old square.
        const auto towards = [W](const BrushPoint &from, const BrushPoint &to) {
            return BrushPoint{(W * from.x + to.x) / (W + 1), (W * from.y + to.y) / (W + 1)};
        };
        const std::array<BrushPoint, 4> N{towards(C[0], C[3]), towards(C[1], C[0]), towards(C[2], C[1]),
                                          towards(C[3], C[2])};
        const std::array<BrushTriangle, 4> corners{{{C[0], N[0], N[1]},
                                                    {C[1], N[1], N[2]},
                                                    {C[2], N[2], N[3]},
                                                    {C[3], N[3], N[0]}}};
        for (const BrushTriangle &t : corners)
            rl.add(makeFilledTriangle(t, TriCol));
        for (size_t i = 0; i < 4; ++i)
            rl.add(line(C[i], C[(i + 1) % 4], LineCol));
        triangles.insert(triangles.end(), corners.begin(), corners.end());
        C = N;
        return;
    }

    // Replay one group of four per chunk. The counter falls back to 1 as soon as it would reach the
    // last group, so the innermost group is never drawn again.
    s.replayCounter += 1;
    if (4 * s.replayCounter >= static_cast<long long>(triangles.size()))
        s.replayCounter = 1;
    // Bounded by the store so that a record whose store was lost cannot read past it.
    const long long last = std::min<long long>(s.replayCounter * 4, static_cast<long long>(triangles.size()));
    for (long long j = (s.replayCounter - 1) * 4; j < last; ++j) {
        const BrushTriangle &t = triangles[static_cast<size_t>(j)];
        rl.add(makeFilledTriangle(t, TriCol));
        rl.add(line(t[0], t[1], LineCol));
        rl.add(line(t[0], t[2], LineCol));
    }
}
