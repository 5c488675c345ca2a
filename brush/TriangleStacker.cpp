#include "brush/TriangleStacker.h"

#include "brush/ChunkScales.h"
#include "brush/RandomSource.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <QColor>

#include <cmath>
#include <optional>

namespace {

// How far beyond the chosen edge the apex stands: 0.02 for quiet chunks, 0.08 for loud ones,
// linear in between.
double apexHeight(double level)
{
    return levelRamp(level, 0.02, 0.06);
}

bool hasVertex(const BrushTriangle &t, const BrushPoint &p)
{
    return t[0] == p || t[1] == p || t[2] == p;
}

bool axisParallel(const BrushPoint &p, const BrushPoint &q)
{
    return p.x == q.x || p.y == q.y;
}

// Slope of the perpendicular through the midpoint of PQ, or nothing for an axis-parallel edge,
// whose slope or perpendicular slope is a division by zero.
struct Bisector {
    double g;
    double xm;
    double ym;
};

std::optional<Bisector> bisector(const BrushPoint &P, const BrushPoint &Q)
{
    if (axisParallel(P, Q))
        return std::nullopt;
    return Bisector{-1 / ((Q.y - P.y) / (Q.x - P.x)), (P.x + Q.x) / 2, (P.y + Q.y) / 2};
}

// The apex of the triangle to stand on edge (A, B) of `owner`: on the ray from the owner's
// circumcentre through the edge's midpoint, `height` beyond the midpoint. Nothing when the
// formulas would divide by zero (an axis-parallel or a parallel pair of edges, or a midpoint on
// the circumcentre); such an edge is then dropped like a refused one rather than built another way.
std::optional<BrushPoint> apex(const BrushTriangle &owner, const BrushPoint &A, const BrushPoint &B, double height)
{
    const BrushPoint &T0 = owner[0], &T1 = owner[1], &T2 = owner[2];
    // Two edges for the circumcentre, avoiding an axis-parallel (T0, T1) or (T1, T2); (T2, T0) is
    // not looked at and may still be axis-parallel, which bisector() catches.
    std::optional<Bisector> e1, e2;
    if (axisParallel(T0, T1)) {
        e1 = bisector(T1, T2);
        e2 = bisector(T2, T0);
    } else if (axisParallel(T1, T2)) {
        e1 = bisector(T0, T1);
        e2 = bisector(T2, T0);
    } else {
        e1 = bisector(T0, T1);
        e2 = bisector(T1, T2);
    }
    if (!e1 || !e2 || e1->g == e2->g)
        return std::nullopt;

    const double g1 = e1->g, g2 = e2->g;
    const double xC = (-g2 * e2->xm + e2->ym + g1 * e1->xm - e1->ym) / (g1 - g2);
    const double yC = g1 * (xC - e1->xm) + e1->ym;

    const BrushPoint M{(A.x + B.x) / 2, (A.y + B.y) / 2};
    const double Dx = M.x - xC;
    const double Dy = M.y - yC;
    const double dist = std::pow(Dx * Dx + Dy * Dy, 0.5);
    if (dist == 0)
        return std::nullopt;
    const double ratio = (height + dist) / dist;
    const BrushPoint P{xC + Dx * ratio, yC + Dy * ratio};
    // Nearly parallel edges can still overflow to infinity, and a level that is not a number
    // gives a height that is not one either.
    if (!std::isfinite(P.x) || !std::isfinite(P.y))
        return std::nullopt;
    return P;
}

void seed(std::vector<BrushTriangle> &triangles, std::vector<BrushEdge> &edges, const QColor &col,
          RenderList &rl)
{
    const double h = 0.04330127018922193; // sqrt(3) / 40: corners 0.05 from the origin
    const BrushPoint P1{0, 0.05}, P2{h, -0.025}, P3{-h, -0.025};
    edges.push_back({P1, P2});
    edges.push_back({P2, P3});
    edges.push_back({P3, P1});
    triangles.push_back({P1, P2, P3});
    rl.add(makeFilledTriangle(triangles.back(), col));
}

// Tries random open edges until one carries a triangle; every edge tried is removed. If every edge
// is refused the chunk draws nothing, and the next chunk starts the replay.
void grow(std::vector<BrushTriangle> &triangles, std::vector<BrushEdge> &edges, double level,
          RandomSource &random, const QColor &col, RenderList &rl)
{
    const double height = apexHeight(level);
    while (!edges.empty()) {
        const int index = random.uniformIndex(static_cast<int>(edges.size()));
        const BrushPoint A = edges[static_cast<size_t>(index)][0];
        const BrushPoint B = edges[static_cast<size_t>(index)][1];

        // The owner is the newest triangle holding both endpoints. Every open edge comes from a
        // stored triangle, so it is always found; an edge without one is simply dropped.
        const BrushTriangle *owner = nullptr;
        for (auto t = triangles.rbegin(); t != triangles.rend() && !owner; ++t)
            if (hasVertex(*t, A) && hasVertex(*t, B))
                owner = &*t;

        bool placed = false;
        if (owner) {
            const std::optional<BrushPoint> P = apex(*owner, A, B, height);
            if (P && isValidPoint(*P) && isValidTriangle({A, B, *P}, triangles)) {
                edges.push_back({A, *P});
                edges.push_back({B, *P});
                triangles.push_back({A, B, *P});
                rl.add(makeFilledTriangle(triangles.back(), col));
                placed = true;
            }
        }
        // Placed or not, the edge is used up; the new edges went to the end, so `index` still holds it.
        edges.erase(edges.begin() + index);
        if (placed)
            return;
    }
}

void replay(StackerState &s, const std::vector<BrushTriangle> &triangles, const QColor &col, RenderList &rl)
{
    if (triangles.empty())
        return;
    const long long last = static_cast<long long>(triangles.size()) - 1;
    if (s.replayIndex < 0 || s.replayIndex > last)
        s.replayIndex = 0;
    rl.add(makeFilledTriangle(triangles[static_cast<size_t>(s.replayIndex)], col));
    s.replayIndex += 1;
    if (s.replayIndex > last)
        s.replayIndex = 0;
}

} // namespace

bool ccw(const BrushPoint &Point1, const BrushPoint &Point2, const BrushPoint &Point3)
{
    return (Point3.y - Point1.y) * (Point2.x - Point1.x) > (Point2.y - Point1.y) * (Point3.x - Point1.x);
}

bool intersect(const BrushPoint &A, const BrushPoint &B, const BrushPoint &C, const BrushPoint &D)
{
    return ccw(A, C, D) != ccw(B, C, D) && ccw(A, B, C) != ccw(A, B, D);
}

bool isValidPoint(const BrushPoint &Point)
{
    // Written as "inside" rather than "not outside" so that a point that is not a number fails too.
    return Point.x >= -1 && Point.x <= 1 && Point.y >= -1 && Point.y <= 1;
}

bool isValidTriangle(const BrushTriangle &Triangle, const std::vector<BrushTriangle> &triangles)
{
    for (const BrushTriangle &existing : triangles) {
        for (size_t c = 0; c < 3; ++c) {
            const BrushPoint &c0 = Triangle[c], &c1 = Triangle[(c + 1) % 3];
            for (size_t e = 0; e < 3; ++e) {
                const BrushPoint &e0 = existing[e], &e1 = existing[(e + 1) % 3];
                // Edges that share an endpoint meet there by construction; that is no crossing.
                if (c0 == e0 || c0 == e1 || c1 == e0 || c1 == e1)
                    continue;
                if (intersect(c0, c1, e0, e1))
                    return false;
            }
        }
    }
    return true;
}

void triangleStacker(StackerState &s, std::vector<BrushTriangle> &triangles, std::vector<BrushEdge> &edges,
                     const FreqEntry &data, double level, RandomSource &random, RenderList &rl)
{
    QColor col;
    col.setHsv(frequencyHue(data), 255, 130, 255);

    if (s.firstCall) {
        seed(triangles, edges, col, rl);
        s.firstCall = false;
    } else if (!edges.empty()) {
        grow(triangles, edges, level, random, col, rl);
    } else {
        replay(s, triangles, col, rl);
    }
}
