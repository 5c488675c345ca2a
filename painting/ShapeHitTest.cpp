#include "painting/ShapeHitTest.h"

#include "painting/PictureSurface.h"
#include "painting/RiemannFill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int probeSide = 2 * ShapeHitTest::strokeReach + 1;

bool isStroke(const ShapeRecord &record)
{
    switch (record.kind) {
    case Line: return true;
    case Circle:
    case Rectangle:
    case Triangle: return !record.fill;
    default: return false;
    }
}

bool within(double value, double a, double b, double margin)
{
    // Written so that a coordinate that is not a number is never within.
    return value >= std::min(a, b) - margin && value <= std::max(a, b) + margin;
}

// Whether p lies inside the triangle (x1, y1, x2, y2, x3, y3) or on its sides, in either winding.
bool insideTriangle(QPointF p, const std::array<double, 6> &g)
{
    const auto side = [&](int from, int to) {
        return (g[2 * to] - g[2 * from]) * (p.y() - g[2 * from + 1]) - (g[2 * to + 1] - g[2 * from + 1]) * (p.x() - g[2 * from]);
    };
    const double a = side(0, 1);
    const double b = side(1, 2);
    const double c = side(2, 0);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    // sqrt rather than hypot: no overflow to guard against here, and a scan calls it often.
    return std::sqrt(QPointF::dotProduct(p - nearest, p - nearest));
}

} // namespace

ShapeHitTest::ShapeHitTest(const PicturePainter &picturePainter)
    : painter(picturePainter), margin((strokeReach + 3) * picturePainter.unitsPerPixel()),
      probe(probeSide, probeSide, QImage::Format_ARGB32_Premultiplied)
{
}

bool ShapeHitTest::nearBox(const ShapeRecord &record, QPointF at) const
{
    const auto &g = record.geometry;
    const double x = at.x();
    const double y = at.y();
    switch (record.kind) {
    case Point: return within(x, g[0], g[0], margin) && within(y, g[1], g[1], margin);
    case Line:
    case Rectangle: return within(x, g[0], g[2], margin) && within(y, g[1], g[3], margin);
    case Circle: {
        const double r = std::abs(g[2]);
        return within(x, g[0] - r, g[0] + r, margin) && within(y, g[1] - r, g[1] + r, margin);
    }
    case Triangle:
        return within(x, std::min({g[0], g[2], g[4]}), std::max({g[0], g[2], g[4]}), margin) &&
               within(y, std::min({g[1], g[3], g[5]}), std::max({g[1], g[3], g[5]}), margin);
    default: return false;
    }
}

bool ShapeHitTest::nearShape(const ShapeRecord &record, QPointF at, QPoint atPixel) const
{
    const auto &g = record.geometry;
    const auto nearSide = [&](int from, int to) {
        return distanceToSegment(at, {g[2 * from], g[2 * from + 1]}, {g[2 * to], g[2 * to + 1]}) <= margin;
    };
    switch (record.kind) {
    case Line:
        // Then in pixels, between the ends as the painter truncates them: the line's pixels lie
        // within a pixel of that segment.
        return nearSide(0, 1) && distanceToSegment(atPixel, painter.XYtoQPoint(g[0], g[1]),
                                                   painter.XYtoQPoint(g[2], g[3])) <= strokeReach + 1;
    case Circle: {
        const double fromCentre = std::sqrt((at.x() - g[0]) * (at.x() - g[0]) + (at.y() - g[1]) * (at.y() - g[1]));
        const double r = std::abs(g[2]);
        return record.fill ? fromCentre <= r + margin : std::abs(fromCentre - r) <= margin;
    }
    case Rectangle:
        // Outlined: not deep inside, away from every side.
        return record.fill || !(within(at.x(), g[0], g[2], -margin) && within(at.y(), g[1], g[3], -margin));
    case Triangle: {
        if (!record.fill)
            return nearSide(0, 1) || nearSide(1, 2) || nearSide(2, 0);
        // A strip reaches past the triangle by at most the rise of a side over one strip's width.
        const double stripWidth = spanningPair(record).range / RiemannResolution;
        double overshoot = 0;
        for (int from = 0; from < 3; ++from) {
            const int to = (from + 1) % 3;
            const double rise = std::abs(g[2 * to + 1] - g[2 * from + 1]);
            const double run = std::abs(g[2 * to] - g[2 * from]);
            overshoot = std::max(overshoot, run > stripWidth ? rise * stripWidth / run : rise);
        }
        if (!insideTriangle(at, g) && !(std::min({distanceToSegment(at, {g[0], g[1]}, {g[2], g[3]}),
                                                  distanceToSegment(at, {g[2], g[3]}, {g[4], g[5]}),
                                                  distanceToSegment(at, {g[4], g[5]}, {g[0], g[1]})}) <=
                                         margin + overshoot))
            return false;
        StripWalk walk(record);
        Strip strip;
        while (walk.next(strip))
            if (within(at.x(), strip.sx, strip.ex, margin) && within(at.y(), strip.sy, strip.ey, margin))
                return true;
        return false;
    }
    default: return true;
    }
}

bool ShapeHitTest::paintedAt(QPainter &qp, const ShapeRecord &record, QPoint pixel) const
{
    qp.resetTransform();
    qp.setCompositionMode(QPainter::CompositionMode_Source);
    qp.fillRect(probe.rect(), Qt::transparent);
    qp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    qp.setBrush(Qt::NoBrush);
    qp.translate(strokeReach - pixel.x(), strokeReach - pixel.y());
    QPainterSurface surface(qp);
    painter.renderRecord(surface, record);
    // Read while the painter is still open: the raster engine draws straight into the image.
    if (!isStroke(record))
        return qAlpha(probe.pixel(strokeReach, strokeReach)) != 0;
    for (int dy = -strokeReach; dy <= strokeReach; ++dy)
        for (int dx = -strokeReach; dx <= strokeReach; ++dx)
            if (dx * dx + dy * dy <= strokeReach * strokeReach &&
                qAlpha(probe.pixel(strokeReach + dx, strokeReach + dy)) != 0)
                return true;
    return false;
}

std::optional<int> ShapeHitTest::topmostAt(const RenderList::View &records, QPoint pixel)
{
    const QPointF at = painter.worldAt(QPointF(pixel.x() + 0.5, pixel.y() + 0.5));
    std::optional<QPainter> qp; // opened for the first record near enough to be painted
    for (int i = records.length() - 1; i >= 0; --i) {
        const ShapeRecord &record = *records.get(i);
        if (!nearBox(record, at) || !nearShape(record, at, pixel))
            continue;
        if (!qp)
            qp.emplace(&probe);
        if (paintedAt(*qp, record, pixel))
            return i;
    }
    return std::nullopt;
}
