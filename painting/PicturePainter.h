#pragma once

#include "model/RenderList.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>

class PictureSurface;
class QPainter;

// Paints a render list onto a picture of w x h pixels: any QPainter device, or any PictureSurface
// (an SVG stream). The view window shows the square [-1, 1] x [-1, 1] on the shorter side at zoom
// 1, scaled by the zoom factor and shifted by the pan offset `center`. Used by the on-screen canvas,
// the print canvas, the exports and the command-line renderer, so every picture is painted by the
// same rules.
class PicturePainter {
public:
    PicturePainter(int width, int height, double zoomFactor = 1.0, QPointF center = QPointF(0, 0));

    // One full paint pass: fills the background, draws every record the list holds when the pass
    // begins, in list order, and a one-pixel black border. It reads the records through a view, so
    // appends go on while it draws and show in the next pass. The QPainter forms draw on a raster
    // surface (QPainterSurface) with the painter's transform.
    void paint(QPainter &qp, const RenderList &rl, const QColor &backgroundColor);
    void paint(QPainter &qp, const RenderList::View &records, const QColor &backgroundColor);
    // Records [from, to) of a view, in list order, with neither background nor border: a pass in
    // pieces, or the records appended since the last piece. Each record becomes one surface call,
    // but for a filled triangle on a raster surface: its strips, one fillRect each, and an outlined
    // one there: its three sides.
    void paintRecords(QPainter &qp, const RenderList::View &records, int from, int to) const;
    void paintRecords(PictureSurface &surface, const RenderList::View &records, int from, int to) const;
    // The same, leaving out the records that cannot reach the pixel rows [top, bottom): for a
    // painter clipped to those rows, whose pixels come out as with every record drawn.
    void paintRecordsInRows(QPainter &qp, const RenderList::View &records, int from, int to, int top, int bottom) const;
    // The two ends of a pass, for painters that draw the records themselves: the background fills
    // every pixel; the border, the one-pixel black frame along the outermost pixels, goes over
    // whatever records lie under it.
    void paintBackground(QPainter &qp, const QColor &backgroundColor) const;
    void paintBackground(PictureSurface &surface, const QColor &backgroundColor) const;
    void paintBorder(QPainter &qp) const;
    void paintBorder(PictureSurface &surface) const;

    void updateScreenBounds();
    QPoint XYtoQPoint(double x, double y) const;
    // The world point at a position in pixels (not truncated: pixel (i, j) spans [i, i + 1) x [j, j + 1)).
    QPointF worldAt(QPointF pixel) const;
    // The world units one pixel spans, the same on both axes.
    double unitsPerPixel() const { return xRange / w; }

    // The box of the pixels of a record's defining points (ends, corners, a circle's bounding
    // square; the first point of an unknown kind), normalised. What the record paints lies within
    // it, but for its pen, which may reach a pixel beyond.
    QRect pixelBox(const ShapeRecord &record) const;

    // Draws one record by its kind code; unknown kinds draw nothing.
    void renderRecord(PictureSurface &surface, const ShapeRecord &obj) const;

    // [xmin, xmax, ymin, ymax] of the view window in world coordinates.
    const std::array<double, 4> &screen() const { return screenBounds; }

private:
    void renderPoint(PictureSurface &surface, const ShapeRecord &obj) const;
    void renderLine(PictureSurface &surface, const ShapeRecord &obj) const;
    void renderCircle(PictureSurface &surface, const ShapeRecord &obj) const;
    void renderRectangle(PictureSurface &surface, const ShapeRecord &obj) const;
    void renderTriangle(PictureSurface &surface, const ShapeRecord &obj) const;
    void riemannFill(PictureSurface &surface, const ShapeRecord &obj) const;

    // The pixel column of world x and the pixel row of world y, truncated toward zero as the
    // static_cast does (399.9 -> 399, -0.7 -> 0). Defined here so that every strip inlines them.
    int pixelX(double x) const { return toPixel((x + center.x()) / xRange * w + w / 2.0); }
    int pixelY(double y) const { return toPixel((center.y() - y) / yRange * h + h / 2.0); }
    // A pixel coordinate far off the picture (a huge pan offset, an overflowing shape) has no int;
    // it is held at +-(2^22 + 2^15), far outside any picture and within what the raster engine's
    // fixed-point coordinates hold. Its low 16 bits read -32768 either way, so a small shape the
    // engine spans in 16-bit columns stays off the picture too, never wrapped onto it. NaN goes to
    // the low end.
    static int toPixel(double p)
    {
        constexpr double limit = (1 << 22) + (1 << 15);
        return static_cast<int>(p >= -limit ? (p <= limit ? p : limit) : -limit);
    }

    int w;
    int h;
    double zoomFactor;
    QPointF center;
    std::array<double, 4> screenBounds{-1, 1, -1, 1};
    double xRange = 2; // screenBounds[1] - screenBounds[0], world units
    double yRange = 2; // screenBounds[3] - screenBounds[2]
};
