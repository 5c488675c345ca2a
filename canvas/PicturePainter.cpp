#include "canvas/PicturePainter.h"

#include "canvas/RiemannFill.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <limits>

PicturePainter::PicturePainter(int width, int height, double zoom, QPointF panOffset)
    : w(width), h(height), zoomfactor(zoom), center(panOffset)
{
    updateScreenBounds();
}

void PicturePainter::updateScreenBounds()
{
    double hx = 1.0;
    double hy = 1.0;
    if (w >= h)
        hx = static_cast<double>(w) / h;
    else
        hy = static_cast<double>(h) / w;
    hx *= 1.0 / zoomfactor;
    hy *= 1.0 / zoomfactor;
    screenBounds = {center.x() - hx, center.x() + hx, center.y() - hy, center.y() + hy};
    xRange = screenBounds[1] - screenBounds[0];
    yRange = screenBounds[3] - screenBounds[2];
}

QPoint PicturePainter::XYtoQPoint(double x, double y) const
{
    return QPoint(pixelX(x), pixelY(y));
}

QPointF PicturePainter::worldAt(QPointF pixel) const
{
    // pixelX and pixelY solved for the world coordinates.
    return QPointF((pixel.x() - w / 2.0) / w * xRange - center.x(), center.y() - (pixel.y() - h / 2.0) / h * yRange);
}

void PicturePainter::paint(QPainter &qp, const RenderList &rl, const QColor &backgroundcolor)
{
    paint(qp, rl.view(), backgroundcolor);
}

void PicturePainter::paint(QPainter &qp, const RenderList::View &records, const QColor &backgroundcolor)
{
    paintBackground(qp, backgroundcolor);
    paintRecords(qp, records, 0, records.length());
    paintBorder(qp);
}

void PicturePainter::paintRecords(QPainter &qp, const RenderList::View &records, int from, int to) const
{
    for (int i = from; i < to; ++i)
        renderRecord(qp, *records.get(i));
}

void PicturePainter::paintBackground(QPainter &qp, const QColor &backgroundcolor) const
{
    qp.fillRect(0, 0, w, h, backgroundcolor);
}

void PicturePainter::paintBorder(QPainter &qp) const
{
    if (vectorOutput) {
        // The line's middle half a pixel in, where the middle of a border pixel lies, with
        // square corners as the pixels have.
        QPen border(QColor(0, 0, 0, 255));
        border.setJoinStyle(Qt::MiterJoin);
        qp.setPen(border);
        qp.translate(0.5, 0.5);
        qp.drawRect(0, 0, w - 1, h - 1);
        qp.translate(-0.5, -0.5);
    } else {
        qp.setPen(QColor(0, 0, 0, 255));
        qp.drawRect(0, 0, w - 1, h - 1);
    }
}

void PicturePainter::renderRecord(QPainter &qp, const ShapeRecord &obj) const
{
    // On a vector device a pen line's middle goes half a pixel in, where the screen's pixels put
    // it; filled areas keep their edges on pixel edges.
    const bool stroked = obj.kind == Point || obj.kind == Line || obj.kind == Circle || !obj.fill;
    const bool shifted = vectorOutput && stroked;
    if (shifted)
        qp.translate(0.5, 0.5);
    switch (obj.kind) {
    case Point: RenderPoint(qp, obj); break;
    case Line: RenderLine(qp, obj); break;
    case Circle: RenderCircle(qp, obj); break;
    case Rectangle: RendeRectangle(qp, obj); break;
    case Triangle: RenderTriangle(qp, obj); break;
    default: break;
    }
    if (shifted)
        qp.translate(-0.5, -0.5);
}

void PicturePainter::RenderPoint(QPainter &qp, const ShapeRecord &obj) const
{
    qp.setPen(obj.col);
    qp.drawPoint(XYtoQPoint(obj.geometry[0], obj.geometry[1]));
}

void PicturePainter::RenderLine(QPainter &qp, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    qp.setPen(obj.col);
    qp.drawLine(QLine(XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3])));
}

void PicturePainter::RenderCircle(QPainter &qp, const ShapeRecord &obj) const
{
    const double cx = obj.geometry[0];
    const double cy = obj.geometry[1];
    const double rad = obj.geometry[2];
    const QRect r(XYtoQPoint(cx - rad, cy + rad), XYtoQPoint(cx + rad, cy - rad));
    qp.setPen(obj.col);
    if (obj.fill) {
        qp.setBrush(obj.col);
        qp.drawEllipse(r);
        // The brush stays transparent for the rest of the pass, so later outlines stay hollow.
        qp.setBrush(QColor(0, 0, 0, 0));
    } else {
        qp.drawEllipse(r);
    }
}

void PicturePainter::RendeRectangle(QPainter &qp, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    const QRect r(XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]));
    qp.setPen(obj.col);
    if (obj.fill)
        qp.fillRect(r, obj.col);
    else
        qp.drawRect(r);
}

void PicturePainter::RenderTriangle(QPainter &qp, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    if (vectorOutput) {
        // Filled: the area only, as the strips paint it. Outlined: the three sides as one closed
        // outline. Either way the brush ends transparent, as after a filled circle.
        const QPoint corners[3] = {XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]), XYtoQPoint(g[4], g[5])};
        if (obj.fill) {
            qp.setPen(Qt::NoPen);
            qp.setBrush(obj.col);
        } else {
            qp.setPen(obj.col);
            qp.setBrush(QColor(0, 0, 0, 0));
        }
        qp.drawPolygon(corners, 3);
        qp.setBrush(QColor(0, 0, 0, 0));
        return;
    }
    if (obj.fill) {
        RiemannFill(qp, obj);
        return;
    }
    qp.setPen(obj.col);
    const QPoint corners[3] = {XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]), XYtoQPoint(g[4], g[5])};
    qp.drawLine(QLine(corners[0], corners[1]));
    qp.drawLine(QLine(corners[1], corners[2]));
    qp.drawLine(QLine(corners[2], corners[0]));
}

void PicturePainter::RiemannFill(QPainter &qp, const ShapeRecord &obj) const
{
    // Each strip paints as a filled rectangle record would, the pen set once for all of them.
    qp.setPen(obj.col);
    StripWalk walk(obj);
    Strip strip;
    // A strip starts at the x where the one before it ended, so that column is worked out once.
    double lastEnd = std::numeric_limits<double>::quiet_NaN();
    int lastEndColumn = 0;
    while (walk.next(strip)) {
        const int startColumn = strip.sx == lastEnd ? lastEndColumn : pixelX(strip.sx);
        lastEnd = strip.ex;
        lastEndColumn = pixelX(strip.ex);
        qp.fillRect(QRect(QPoint(startColumn, pixelY(strip.sy)), QPoint(lastEndColumn, pixelY(strip.ey))), obj.col);
    }
}
