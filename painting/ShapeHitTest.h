#pragma once

#include "model/RenderList.h"
#include "painting/PicturePainter.h"

#include <QImage>
#include <QPoint>

class QPainter;

#include <optional>

// Which record a user sees at a pixel of a picture painted by a given PicturePainter (its size, zoom
// and centre). A record is under the pixel when its painted pixels are: a filled circle's disc, a
// filled rectangle, a filled triangle's strips and a point's pixel must cover the pixel itself; a
// line, a circle's ring and the outline of a rectangle or triangle may pass within `strokeReach`
// pixels of it, since a one-pixel stroke is hard to point at. Later records paint over earlier ones,
// so the search runs from the last record down and stops at the first hit.
//
// Cost: one pass of bounding-box tests over the records (a few nanoseconds each); a record whose
// box, widened by the reach and the pixels' truncation, holds the pixel is looked at in world units
// (distance to a line or ring, the triangle's strips), and only one that passes that is painted, on
// its own, into a 5 x 5 image around the pixel by the painter itself, so the answer follows the
// painted pixels exactly.
// Any thread; the records are read through a view.
class ShapeHitTest {
public:
    static constexpr int strokeReach = 2; // pixels

    explicit ShapeHitTest(const PicturePainter &painter);

    // The position in `records` of the topmost record under `pixel`, or nothing.
    std::optional<int> topmostAt(const RenderList::View &records, QPoint pixel);

private:
    // Whether the record's box, widened by the margin, holds the world point `at`: the first,
    // cheapest look at every record.
    bool nearBox(const ShapeRecord &record, QPointF at) const;
    // Whether the world point `at` (the middle of `atPixel`) lies within the margin of what the
    // record paints (a line's segment, a disc or a ring, a triangle's strips or sides, a rectangle or
    // its sides), worked out in numbers, which costs far less than painting it.
    bool nearShape(const ShapeRecord &record, QPointF at, QPoint atPixel) const;
    // Paints the record alone into the probe around `pixel` with `qp` (open on the probe) and looks.
    bool paintedAt(QPainter &qp, const ShapeRecord &record, QPoint pixel) const;

    const PicturePainter &painter;
    double margin; // world units: the reach and the pixels' truncation, with room to spare
    QImage probe;
};
