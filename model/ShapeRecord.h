#pragma once

#include <QColor>

#include <array>

// Kind codes of the shape records; a record with any other code is skipped when painted.
enum ShapeKind : int { Point = 0, Line = 1, Circle = 2, Rectangle = 3, Triangle = 4 };

// One drawable element of the picture in world coordinates (x right, y up). The geometry holds the
// kind's fields in their fixed order:
//   point     x, y
//   line      x1, y1, x2, y2
//   circle    cx, cy, rad
//   rectangle ULx, ULy, LRx, LRy   (corners kept in the order given, never sorted)
//   triangle  x1, y1, x2, y2, x3, y3
// `fill` matters for circles, rectangles and triangles. Records are plain values and never change
// once made; each owns its copy of the colour. The render list stamps each record it takes with its
// origin: the run that drew it and that run's chunk (see RenderList::beginRun).
struct ShapeRecord {
    int kind = Point;
    std::array<double, 6> geometry{};
    bool fill = false;
    QColor col;
    int chunk = -1; // index of the drawing chunk in its run; -1 when drawn outside any chunk
    int run = -1;   // the render list's number for the run; -1 when drawn outside any run

    // Number of geometry values that the record's kind uses (0 for an unknown kind).
    static int geometrySize(int kind);
};
