/*
 * Finds the topmost record painted at a screen pixel. It walks the records from last to first, as
 * later records paint over earlier ones, and first rejects any whose world-space box, grown by a
 * margin, misses the pixel. Each survivor is painted alone into a small probe image centred on
 * that pixel, and its alpha there decides the hit. The one QPainter on the probe opens only for
 * the first survivor and is reused for the rest.
 */
#include "canvas/ShapeHitTest.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Odd side of 2 * strokeReach + 1, so the target pixel sits at the centre with strokeReach pixels
// on every side.
constexpr int probeSide = 2 * ShapeHitTest::strokeReach + 1;

// Thin shapes (lines and unfilled outlines) count as hit anywhere within strokeReach pixels;
// points and filled shapes only at the centre pixel.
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

} // namespace

// The margin is strokeReach plus two pixels, turned into world units so the box test can run in
// world coordinates.
ShapeHitTest::ShapeHitTest(const PicturePainter &picturePainter)
    : painter(picturePainter), margin((strokeReach + 2) * picturePainter.unitsPerPixel()),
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
        // abs keeps the box valid for a negative radius.
        const double r = std::abs(g[2]);
        return within(x, g[0] - r, g[0] + r, margin) && within(y, g[1] - r, g[1] + r, margin);
    }
    case Triangle:
        return within(x, std::min({g[0], g[2], g[4]}), std::max({g[0], g[2], g[4]}), margin) &&
               within(y, std::min({g[1], g[3], g[5]}), std::max({g[1], g[3], g[5]}), margin);
    default: return false;
    }
}

bool ShapeHitTest::paintedAt(QPainter &qp, const ShapeRecord &record, QPoint pixel) const
{
    qp.resetTransform();
    // Source mode makes the transparent fill overwrite the last probe's pixels; under SourceOver
    // it would leave them.
    qp.setCompositionMode(QPainter::CompositionMode_Source);
    qp.fillRect(probe.rect(), Qt::transparent);
    qp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    qp.setBrush(Qt::NoBrush);
    // Shifts the picture so the target pixel lands on probe pixel (strokeReach, strokeReach).
    qp.translate(strokeReach - pixel.x(), strokeReach - pixel.y());
    painter.renderRecord(qp, record);
    // Read while the painter is still open: the raster engine draws straight into the image.
    if (!isStroke(record))
        return qAlpha(probe.pixel(strokeReach, strokeReach)) != 0;
    // Only pixels inside the disc dx^2 + dy^2 <= strokeReach^2 count, not the probe's corners.
    for (int dy = -strokeReach; dy <= strokeReach; ++dy)
        for (int dx = -strokeReach; dx <= strokeReach; ++dx)
            if (dx * dx + dy * dy <= strokeReach * strokeReach &&
                qAlpha(probe.pixel(strokeReach + dx, strokeReach + dy)) != 0)
                return true;
    return false;
}

std::optional<int> ShapeHitTest::topmostAt(const RenderList::View &records, QPoint pixel)
{
    // The pixel's centre, not its corner, is tested against the boxes.
    const QPointF at = painter.worldAt(QPointF(pixel.x() + 0.5, pixel.y() + 0.5));
    std::optional<QPainter> qp; // opened for the first record near enough to be painted
    for (int i = records.length() - 1; i >= 0; --i) {
        const ShapeRecord &record = *records.get(i);
        if (!nearBox(record, at))
            continue;
        if (!qp)
            qp.emplace(&probe);
        if (paintedAt(*qp, record, pixel))
            return i;
    }
    return std::nullopt;
}
