#pragma once

#include "brush/BrushState.h"
#include "model/ShapeRecord.h"

#include <QColor>

// The records the algorithms append, in world units (the square [-1, 1] and beyond). Apart from the
// brush, so that the algorithms need not include the brush that dispatches to them.
ShapeRecord makePoint(double x, double y, const QColor &col);
ShapeRecord makeLine(double x1, double y1, double x2, double y2, const QColor &col);
ShapeRecord makeCircle(double cx, double cy, double rad, bool fill, const QColor &col);
// From the upper left corner to the lower right one.
ShapeRecord makeRectangle(double ULx, double ULy, double LRx, double LRy, bool fill, const QColor &col);
ShapeRecord makeTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool fill,
                         const QColor &col);
ShapeRecord makeFilledTriangle(const BrushTriangle &t, const QColor &col);
