/*
 * Builds the shape records the algorithms append. Each one sets the shape kind, six coordinate
 * slots, a fill flag and a colour, and zeroes the slots its kind leaves unused; points and lines
 * are never filled.
 */
#include "brush/ShapeFactories.h"

ShapeRecord makePoint(double x, double y, const QColor &col)
{
    return {Point, {x, y, 0, 0, 0, 0}, false, col};
}

ShapeRecord makeLine(double x1, double y1, double x2, double y2, const QColor &col)
{
    return {Line, {x1, y1, x2, y2, 0, 0}, false, col};
}

ShapeRecord makeCircle(double cx, double cy, double rad, bool fill, const QColor &col)
{
    return {Circle, {cx, cy, rad, 0, 0, 0}, fill, col};
}

ShapeRecord makeRectangle(double ULx, double ULy, double LRx, double LRy, bool fill, const QColor &col)
{
    return {Rectangle, {ULx, ULy, LRx, LRy, 0, 0}, fill, col};
}

ShapeRecord makeTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool fill,
                         const QColor &col)
{
    return {Triangle, {x1, y1, x2, y2, x3, y3}, fill, col};
}

ShapeRecord makeFilledTriangle(const BrushTriangle &t, const QColor &col)
{
    // Copies the vertices into the six slots in their stored order.
    return makeTriangle(t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y, true, col);
}
