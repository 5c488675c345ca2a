#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <array>

struct ShapeRecord;

class QPainter;

// The drawing operations a paint pass is made of: PicturePainter turns the records, the background
// and the border into these calls, and a surface puts them on a device (a QPainter, an SVG stream).
// Coordinates are the picture's pixels, x right and y down, (0, 0) the top-left pixel. A QRect is
// made from two corner pixels, QRect(QPoint, QPoint), possibly given in reverse order (a rectangle
// record keeps its corners as given); every surface draws such a rectangle as QPainter does, as
// QRectF(rect).normalized(): reversed corners give a negative width() and the box runs from
// x() + width() to x().
//
// A vector surface (SVG, PDF) gets a filled or outlined triangle as one `triangle` call; a raster
// one gets its strips as `fillRect` calls or its sides as `line` calls, so that its pixels stay
// exactly the screen's. On a vector surface pen lines (points, lines, ellipses, outlines) lie half
// a pixel in from where the integer coordinates say, on the middle of the pixels the screen's pen
// covers; filled areas keep their edges on pixel edges.
class PictureSurface {
public:
    explicit PictureSurface(bool vectorOutput) : vector(vectorOutput) {}
    virtual ~PictureSurface() = default;
    PictureSurface(const PictureSurface &) = delete;
    PictureSurface &operator=(const PictureSurface &) = delete;

    const bool vector;

    // The calls between these two draw `record`; a surface may label what it writes with where the
    // record came from. Nothing by default.
    virtual void beginRecord(const ShapeRecord &record) { (void)record; }
    virtual void endRecord() {}

    // The pixels from one corner to the other, both included, in the colour; no outline.
    virtual void fillRect(const QRect &area, const QColor &colour) = 0;
    // One pixel.
    virtual void point(QPoint at, const QColor &colour) = 0;
    // A one-pixel line, both end pixels included.
    virtual void line(QPoint from, QPoint to, const QColor &colour) = 0;
    // The one-pixel outline of the rectangle one pixel wider and higher than `area` (QPainter's
    // drawRect), with square corners.
    virtual void outlineRect(const QRect &area, const QColor &colour) = 0;
    // The ellipse in `bounds` with a one-pixel outline, filled in the same colour when `filled`.
    virtual void ellipse(const QRect &bounds, const QColor &colour, bool filled) = 0;
    // Filled: the area only. Outlined: the three sides as one closed one-pixel outline.
    virtual void triangle(const std::array<QPoint, 3> &corners, const QColor &colour, bool filled) = 0;
};

// A surface on any QPainter device: a raster one for images, the canvas, printing and video frames,
// a vector one for PDF. Draws with the painter's current transform and leaves its pen and brush as
// the last call set them (a transparent brush after a filled ellipse or any triangle).
class QPainterSurface final : public PictureSurface {
public:
    QPainterSurface(QPainter &painter, bool vectorOutput = false) : PictureSurface(vectorOutput), qp(painter) {}

    void fillRect(const QRect &area, const QColor &colour) override;
    void point(QPoint at, const QColor &colour) override;
    void line(QPoint from, QPoint to, const QColor &colour) override;
    void outlineRect(const QRect &area, const QColor &colour) override;
    void ellipse(const QRect &bounds, const QColor &colour, bool filled) override;
    void triangle(const std::array<QPoint, 3> &corners, const QColor &colour, bool filled) override;

private:
    // Half a pixel in on a vector device, for the duration of one pen drawing.
    class PenShift;
    QPainter &qp;
};
