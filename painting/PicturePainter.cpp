/*
 * Maps world coordinates onto the pixels of a w x h picture and turns render-list records into
 * PictureSurface calls. The constructor sets the view window through updateScreenBounds, and
 * pixelX, pixelY, worldAt and unitsPerPixel all read the xRange and yRange it leaves. Each
 * QPainter overload wraps the painter in a raster QPainterSurface and forwards to the
 * PictureSurface overload, so screen, image and vector output all go through the same
 * renderRecord. A full pass is background, records, then border; paintRecordsInRows is the same
 * record loop with a row filter for painters clipped to a band.
 */
#include "painting/PicturePainter.h"

#include "painting/PictureSurface.h"
#include "painting/RiemannFill.h"

#include <QRect>

#include <limits>

PicturePainter::PicturePainter(int width, int height, double zoom, QPointF panOffset)
    : w(width), h(height), zoomFactor(zoom), center(panOffset)
{
    updateScreenBounds();
}

void PicturePainter::updateScreenBounds()
{
    // The shorter side spans 2 units and the longer one is scaled by the aspect ratio. For
    // example, w = 800 and h = 400 give hx = 2 and hy = 1; zoom 2 halves these to 1 and 0.5, so a
    // centre of (0, 0) gives bounds [-1, 1, -0.5, 0.5].
    double hx = 1.0;
    double hy = 1.0;
    if (w >= h)
        hx = static_cast<double>(w) / h;
    else
        hy = static_cast<double>(h) / w;
    hx *= 1.0 / zoomFactor;
    hy *= 1.0 / zoomFactor;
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

void PicturePainter::paint(QPainter &qp, const RenderList &rl, const QColor &backgroundColor)
{
    paint(qp, rl.view(), backgroundColor);
}

void PicturePainter::paint(QPainter &qp, const RenderList::View &records, const QColor &backgroundColor)
{
    // The border comes last so that it covers any record reaching the outermost pixels.
    paintBackground(qp, backgroundColor);
    paintRecords(qp, records, 0, records.length());
    paintBorder(qp);
}

void PicturePainter::paintRecords(QPainter &qp, const RenderList::View &records, int from, int to) const
{
    QPainterSurface surface(qp);
    paintRecords(surface, records, from, to);
}

void PicturePainter::paintRecords(PictureSurface &surface, const RenderList::View &records, int from, int to) const
{
    for (int i = from; i < to; ++i) {
        const ShapeRecord &record = *records.get(i);
        surface.beginRecord(record);
        renderRecord(surface, record);
        surface.endRecord();
    }
}

void PicturePainter::paintRecordsInRows(QPainter &qp, const RenderList::View &records, int from, int to, int top,
                                        int bottom) const
{
    // Rows a pen may reach beyond a record's box, with one to spare.
    constexpr int penReach = 2;
    QPainterSurface surface(qp);
    for (int i = from; i < to; ++i) {
        const ShapeRecord &record = *records.get(i);
        const QRect box = pixelBox(record);
        // A record is skipped only when its box, widened by penReach, misses the band. In the band
        // [100, 200), a box whose rows end at 97 is skipped because 97 + 2 < 100, while a box
        // ending at 98 is still drawn.
        if (box.bottom() + penReach < top || box.top() - penReach >= bottom)
            continue;
        surface.beginRecord(record);
        renderRecord(surface, record);
        surface.endRecord();
    }
}

QRect PicturePainter::pixelBox(const ShapeRecord &record) const
{
    const auto &g = record.geometry;
    // The box starts as the first point's pixel. A circle returns its own box. A triangle adds its
    // third vertex and falls through to add its second. A point or an unknown kind keeps the
    // single pixel.
    QRect box(XYtoQPoint(g[0], g[1]), QSize(1, 1));
    switch (record.kind) {
    // World y grows upward and pixel y downward, so (cx - r, cy + r) is the top-left corner.
    case Circle: return QRect(XYtoQPoint(g[0] - g[2], g[1] + g[2]), XYtoQPoint(g[0] + g[2], g[1] - g[2])).normalized();
    case Triangle: box |= QRect(XYtoQPoint(g[4], g[5]), QSize(1, 1)); [[fallthrough]];
    case Line:
    case Rectangle: box |= QRect(XYtoQPoint(g[2], g[3]), QSize(1, 1)); break;
    default: break;
    }
    return box;
}

void PicturePainter::paintBackground(QPainter &qp, const QColor &backgroundColor) const
{
    QPainterSurface surface(qp);
    paintBackground(surface, backgroundColor);
}

void PicturePainter::paintBackground(PictureSurface &surface, const QColor &backgroundColor) const
{
    // Under a clip, such as a band painter's, only the clipped rows are filled.
    surface.fillRect(QRect(0, 0, w, h), backgroundColor);
}

void PicturePainter::paintBorder(QPainter &qp) const
{
    QPainterSurface surface(qp);
    paintBorder(surface);
}

void PicturePainter::paintBorder(PictureSurface &surface) const
{
    // drawRect outlines one pixel wider and higher than the rect, so w - 1 and h - 1 put the frame
    // on the last column and row.
    surface.outlineRect(QRect(0, 0, w - 1, h - 1), QColor(0, 0, 0, 255));
}

void PicturePainter::renderRecord(PictureSurface &surface, const ShapeRecord &obj) const
{
    switch (obj.kind) {
    case Point: renderPoint(surface, obj); break;
    case Line: renderLine(surface, obj); break;
    case Circle: renderCircle(surface, obj); break;
    case Rectangle: renderRectangle(surface, obj); break;
    case Triangle: renderTriangle(surface, obj); break;
    default: break;
    }
}

void PicturePainter::renderPoint(PictureSurface &surface, const ShapeRecord &obj) const
{
    surface.point(XYtoQPoint(obj.geometry[0], obj.geometry[1]), obj.colour());
}

void PicturePainter::renderLine(PictureSurface &surface, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    surface.line(XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]), obj.colour());
}

void PicturePainter::renderCircle(PictureSurface &surface, const ShapeRecord &obj) const
{
    const double cx = obj.geometry[0];
    const double cy = obj.geometry[1];
    const double rad = obj.geometry[2];
    surface.ellipse(QRect(XYtoQPoint(cx - rad, cy + rad), XYtoQPoint(cx + rad, cy - rad)), obj.colour(), obj.fill);
}

void PicturePainter::renderRectangle(PictureSurface &surface, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    // The corners stay in the order given; a reversed pair is drawn normalised by the surface.
    const QRect r(XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]));
    if (obj.fill)
        surface.fillRect(r, obj.colour());
    else
        surface.outlineRect(r, obj.colour());
}

void PicturePainter::renderTriangle(PictureSurface &surface, const ShapeRecord &obj) const
{
    const auto &g = obj.geometry;
    // The order of these tests picks the path: raster filled goes to strips, any vector triangle
    // to one triangle call, and a raster outline to three lines.
    if (obj.fill && !surface.vector) {
        riemannFill(surface, obj);
        return;
    }
    const std::array<QPoint, 3> corners{XYtoQPoint(g[0], g[1]), XYtoQPoint(g[2], g[3]), XYtoQPoint(g[4], g[5])};
    if (surface.vector) {
        surface.triangle(corners, obj.colour(), obj.fill);
        return;
    }
    surface.line(corners[0], corners[1], obj.colour());
    surface.line(corners[1], corners[2], obj.colour());
    surface.line(corners[2], corners[0], obj.colour());
}

void PicturePainter::riemannFill(PictureSurface &surface, const ShapeRecord &obj) const
{
    // Each strip paints as a filled rectangle record would.
    StripWalk walk(obj);
    Strip strip;
    // A strip starts at the x where the one before it ended, so that column is worked out once.
    double lastEnd = std::numeric_limits<double>::quiet_NaN();
    int lastEndColumn = 0;
    while (walk.next(strip)) {
        const int startColumn = strip.sx == lastEnd ? lastEndColumn : pixelX(strip.sx);
        lastEnd = strip.ex;
        lastEndColumn = pixelX(strip.ex);
        // sy and ey are unsorted, so this QRect may run bottom to top; the surface normalises it.
        surface.fillRect(QRect(QPoint(startColumn, pixelY(strip.sy)), QPoint(lastEndColumn, pixelY(strip.ey))),
                         obj.colour());
    }
}
