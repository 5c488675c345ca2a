/*
 * Renders a widget or a RenderList into an ARGB32 image, then inspects pixels of one exact colour.
 * Each image is first filled with a marker colour so that pixels left unpainted can be told apart.
 * colourBounds and countColour compare whole ARGB values, so a pixel that differs only in alpha
 * does not match.
 */
#include "support/PictureProbe.h"

#include "painting/PicturePainter.h"

#include <QPainter>
#include <QWidget>

namespace PictureProbe {

QImage renderWidget(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3)); // a colour no test paints, so unpainted pixels stand out
    widget.render(&image);
    return image;
}

QImage paintList(const RenderList &rl, QSize size, const QColor &background, double zoom, QPointF center)
{
    QImage image(size, QImage::Format_ARGB32);
    // Filled with the same marker colour as renderWidget, so both kinds of picture can be checked
    // the same way.
    image.fill(QColor(1, 2, 3));
    QPainter qp(&image);
    PicturePainter painter(size.width(), size.height(), zoom, center);
    painter.paint(qp, rl, background);
    return image;
}

QRect colourBounds(const QImage &image, const QColor &colour)
{
    const QRgb wanted = colour.rgba();
    // Starting left and top at the far edge and right and bottom at -1 lets the first match set
    // all four. If right is still -1 after the scan, nothing matched.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    if (right < 0)
        return QRect();
    // The two-corner QRect is inclusive, so a single matching pixel at (3, 4) gives a 1×1 rect.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int countColour(const QImage &image, const QColor &colour, QRect area)
{
    if (area.isNull())
        area = image.rect();
    // Clipping to the image keeps pixel() in range. An area lying wholly outside the image becomes
    // empty, the loops do not run, and the count is 0.
    area &= image.rect();
    const QRgb wanted = colour.rgba();
    int count = 0;
    // right() and bottom() are inclusive, hence the <= bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == wanted)
                ++count;
    return count;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace PictureProbe
