#include "painting/RiemannFill.h"

#include <algorithm>
#include <cmath>

namespace {

struct Vertex {
    double x;
    double y;
};

// The slope of the line through P and Q, and y on it at x = t, in exactly this order of operations
// so that strips land on the same pixels on every platform.
double slope(const Vertex &P, const Vertex &Q)
{
    return (Q.y - P.y) / (Q.x - P.x);
}
double lineY(const Vertex &P, double slopePQ, double t)
{
    return slopePQ * (t - P.x) + P.y;
}

} // namespace

StripFrame spanningPair(const ShapeRecord &triangle)
{
    const auto &g = triangle.geometry;
    const Vertex V1{g[0], g[1]};
    const Vertex V2{g[2], g[3]};
    const Vertex V3{g[4], g[5]};

    Vertex first = V1, second = V3, middle = V2;
    double range = std::fabs(V1.x - V3.x);
    if (std::fabs(V1.x - V2.x) > range) {
        second = V2;
        middle = V3;
        range = std::fabs(V1.x - V2.x);
    }
    if (std::fabs(V2.x - V3.x) > range) {
        first = V2;
        second = V3;
        middle = V1;
        range = std::fabs(V2.x - V3.x);
    }
    // On equal x the vertex named first in the pair stays the begin vertex.
    const bool swapped = second.x < first.x;
    const Vertex &B = swapped ? second : first;
    const Vertex &E = swapped ? first : second;
    return {B.x, B.y, E.x, E.y, middle.x, middle.y, range};
}

StripWalk::StripWalk(const ShapeRecord &triangle)
{
    const auto &g = triangle.geometry;
    if (!std::all_of(g.begin(), g.end(), [](double v) { return std::isfinite(v); }))
        return; // nothing sensible to paint, and pixel conversion of NaN is undefined
    frame = spanningPair(triangle);
    if (frame.range == 0) {
        // All three vertices share one x: every strip would be zero-wide and the edge slopes divide
        // by zero. Paint the segment the triangle has collapsed to instead, one pixel column from its
        // highest to its lowest vertex, so it still shows rather than vanishing.
        top = std::max({g[1], g[3], g[5]});
        bottom = std::min({g[1], g[3], g[5]});
        count = 1;
        return;
    }
    count = RiemannResolution;
    // Worked out once: each is the same double for every strip. A slope whose vertices share an x
    // is infinite or NaN, and the walk never uses it.
    const Vertex B{frame.xB, frame.yB};
    const Vertex E{frame.xE, frame.yE};
    const Vertex M{frame.xM, frame.yM};
    slopeBM = slope(B, M);
    slopeBE = slope(B, E);
    slopeME = slope(M, E);
    stripWidth = frame.range / RiemannResolution;
}

bool StripWalk::next(Strip &strip)
{
    if (k == count)
        return false;
    if (frame.range == 0) {
        ++k;
        strip = {frame.xB, top, frame.xB, bottom};
        return true;
    }
    const Vertex B{frame.xB, frame.yB};
    const Vertex M{frame.xM, frame.yM};
    // From k each time, so no rounding builds up across the strips; a strip's start is exactly the
    // end of the one before it.
    const double sx = B.x + k * stripWidth;
    const double ex = B.x + (k + 1) * stripWidth;
    ++k;
    double sy;
    double ey;
    if (frame.xE == M.x) {
        ey = lineY(B, slopeBM, ex);
        sy = lineY(B, slopeBE, sx);
    } else if (B.x == M.x) {
        ey = lineY(B, slopeBE, ex);
        sy = lineY(M, slopeME, sx);
    } else if (sx >= M.x) {
        ey = lineY(B, slopeBE, ex);
        sy = lineY(M, slopeME, sx);
    } else {
        ey = lineY(B, slopeBE, ex);
        sy = lineY(B, slopeBM, sx);
    }
    strip = {sx, sy, ex, ey};
    return true;
}

std::vector<ShapeRecord> riemannStrips(const ShapeRecord &triangle)
{
    std::vector<ShapeRecord> strips;
    StripWalk walk(triangle);
    Strip s;
    while (walk.next(s))
        strips.push_back({Rectangle, {s.sx, s.sy, s.ex, s.ey, 0, 0}, true, triangle.colour()});
    return strips;
}
