#pragma once

#include <QColor>
#include <QRgb>

#include <array>
#include <cstdint>

// Kind codes of the shape records; a record with any other code in [-64, 63] is skipped when painted.
enum ShapeKind : int { Point = 0, Line = 1, Circle = 2, Rectangle = 3, Triangle = 4 };

// One drawable element of the picture in world coordinates (x right, y up). The geometry holds the
// kind's fields in their fixed order:
//   point     x, y
//   line      x1, y1, x2, y2
//   circle    cx, cy, rad
//   rectangle ULx, ULy, LRx, LRy   (corners kept in the order given, never sorted)
//   triangle  x1, y1, x2, y2, x3, y3
// `fill` matters for circles, rectangles and triangles. Records are plain values and never change
// once made. A long picture holds millions of them, so a record is packed into 56 bytes: the colour
// as the 8-bit ARGB value the raster painters, the SVG and the shape lists use anyway, kind and fill in one byte, and the
// origin as a 24-bit stamp that the render list gives each record it takes (see RenderList::beginRun
// and RenderList::stampOf).
struct ShapeRecord {
    ShapeRecord() : kind(Point), fill(false), stamp(0) {}
    ShapeRecord(int kind, const std::array<double, 6> &geometry, bool fill, const QColor &colour)
        : geometry(geometry), rgba(colour.rgba()), kind(kind), fill(fill), stamp(0)
    {
    }

    std::array<double, 6> geometry{};
    QRgb rgba = qRgb(0, 0, 0); // unpremultiplied #AARRGGBB
    int kind : 7;              // a ShapeKind, or an unknown code in [-64, 63]
    bool fill : 1;
    // The render list's number for the run and chunk that drew the record: records with equal
    // stamps came from the same chunk of the same run. 0 for one drawn before its list began any run or
    // chunk, or after the list's stamps ran out.
    std::uint32_t stamp : 24;

    QColor colour() const { return QColor::fromRgba(rgba); }

    // Number of geometry values that the record's kind uses (0 for an unknown kind).
    static int geometrySize(int kind);
};
