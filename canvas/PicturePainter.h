#pragma once

#include "canvas/RenderList.h"

#include <QColor>
#include <QPoint>
#include <QPointF>

#include <array>

class QPainter;

// Paints a render list onto any QPainter device of w x h pixels. The view window shows the square
// [-1, 1] x [-1, 1] on the shorter side at zoom 1, scaled by the zoom factor and shifted by the pan
// offset `center`. Used by the on-screen canvas, the print canvas and the command-line renderer, so
// every picture is painted by the same rules.
class PicturePainter {
public:
    PicturePainter(int width, int height, double zoomfactor = 1.0, QPointF center = QPointF(0, 0));

    // One full paint pass: fills the background, draws every record the list holds when the pass
    // begins, in list order, and a one-pixel black border. It reads the records through a view, so
    // appends go on while it draws and show in the next pass.
    void paint(QPainter &qp, const RenderList &rl, const QColor &backgroundcolor);
    void paint(QPainter &qp, const RenderList::View &records, const QColor &backgroundcolor);
    // Records [from, to) of a view, in list order, with neither background nor border: a pass in
    // pieces, or the records appended since the last piece.
    void paintRecords(QPainter &qp, const RenderList::View &records, int from, int to) const;
    // The two ends of a pass, for painters that draw the records themselves: the background fills
    // every pixel; the border, the one-pixel black frame along the outermost pixels, goes over
    // whatever records lie under it.
    void paintBackground(QPainter &qp, const QColor &backgroundcolor) const;
    void paintBorder(QPainter &qp) const;

    // For vector devices (SVG, PDF): a triangle becomes one polygon, filled or outlined, instead of
    // its strips or three lines, so the picture stays smooth at any size and every record is one
    // element; pen lines (and the border) lie where the screen's pixels put them, half a pixel
    // inside the pixel edges that filled areas keep. Off by default; raster pixels never change.
    void setVectorOutput(bool on) { vectorOutput = on; }

    void updateScreenBounds();
    QPoint XYtoQPoint(double x, double y) const;
    // The world point at a position in pixels (not truncated: pixel (i, j) spans [i, i + 1) x [j, j + 1)).
    QPointF worldAt(QPointF pixel) const;
    // The world units one pixel spans, the same on both axes.
    double unitsPerPixel() const { return xRange / w; }

    void RenderPoint(QPainter &qp, const ShapeRecord &obj) const;
    void RenderLine(QPainter &qp, const ShapeRecord &obj) const;
    void RenderCircle(QPainter &qp, const ShapeRecord &obj) const;
    void RendeRectangle(QPainter &qp, const ShapeRecord &obj) const;
    void RenderTriangle(QPainter &qp, const ShapeRecord &obj) const;
    void RiemannFill(QPainter &qp, const ShapeRecord &obj) const;

    // Draws one record by its kind code; unknown kinds draw nothing.
    void renderRecord(QPainter &qp, const ShapeRecord &obj) const;

    // [xmin, xmax, ymin, ymax] of the view window in world coordinates.
    const std::array<double, 4> &screen() const { return screenBounds; }

private:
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
    double zoomfactor;
    QPointF center;
    std::array<double, 4> screenBounds{-1, 1, -1, 1};
    double xRange = 2; // screenBounds[1] - screenBounds[0], world units
    double yRange = 2; // screenBounds[3] - screenBounds[2]
    bool vectorOutput = false;
};
