/*
 * Puts PictureSurface calls onto a QPainter, drawing each one with the painter's current
 * transform. On a vector device, PenShift translates by half a pixel for the length of one pen
 * drawing, and its destructor translates back, so the painter's transform is unchanged between
 * calls. fillRect and filled triangles get no shift, which keeps area edges on pixel edges.
 */
#include "painting/PictureSurface.h"

#include <QLine>
#include <QPainter>
#include <QPen>

class QPainterSurface::PenShift {
public:
    PenShift(QPainter &painter, bool on) : qp(painter), shifted(on)
    {
        if (shifted)
            qp.translate(0.5, 0.5);
    }
    ~PenShift()
    {
        if (shifted)
            qp.translate(-0.5, -0.5);
    }
    PenShift(const PenShift &) = delete;
    PenShift &operator=(const PenShift &) = delete;

private:
    QPainter &qp;
    bool shifted;
};

void QPainterSurface::fillRect(const QRect &area, const QColor &colour)
{
    qp.fillRect(area, colour);
}

void QPainterSurface::point(QPoint at, const QColor &colour)
{
    const PenShift shift(qp, vector);
    qp.setPen(colour);
    qp.drawPoint(at);
}

void QPainterSurface::line(QPoint from, QPoint to, const QColor &colour)
{
    const PenShift shift(qp, vector);
    qp.setPen(colour);
    qp.drawLine(QLine(from, to));
}

void QPainterSurface::outlineRect(const QRect &area, const QColor &colour)
{
    const PenShift shift(qp, vector);
    if (vector) {
        // Square corners, as the pixels have; a raster pen of one pixel draws them anyway.
        QPen pen(colour);
        pen.setJoinStyle(Qt::MiterJoin);
        qp.setPen(pen);
    } else {
        qp.setPen(colour);
    }
    qp.drawRect(area);
}

void QPainterSurface::ellipse(const QRect &bounds, const QColor &colour, bool filled)
{
    const PenShift shift(qp, vector);
    qp.setPen(colour);
    if (filled) {
        qp.setBrush(colour);
        qp.drawEllipse(bounds);
        // The brush stays transparent for the rest of the pass, so later outlines stay hollow.
        qp.setBrush(QColor(0, 0, 0, 0));
    } else {
        qp.drawEllipse(bounds);
    }
}

void QPainterSurface::triangle(const std::array<QPoint, 3> &corners, const QColor &colour, bool filled)
{
    // A filled triangle is drawn as an area with no pen, so only an outlined one on a vector
    // device is shifted.
    const PenShift shift(qp, vector && !filled);
    if (filled) {
        qp.setPen(Qt::NoPen);
        qp.setBrush(colour);
    } else {
        qp.setPen(colour);
        qp.setBrush(QColor(0, 0, 0, 0));
    }
    qp.drawPolygon(corners.data(), 3);
    // Whether filled or outlined, the brush is left transparent, so a later ellipse or outline
    // drawn on the same painter stays hollow.
    qp.setBrush(QColor(0, 0, 0, 0));
}
