#pragma once

#include "model/RenderList.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

class QWidget;

// Pixels of pictures for the canvas tests.
namespace PictureProbe {

// The widget painted by its own paint handler into an ARGB32 image of its size.
QImage renderWidget(QWidget &widget);

// One paint pass of `rl` through PicturePainter onto a fresh ARGB32 image.
QImage paintList(const RenderList &rl, QSize size, const QColor &background = Qt::white, double zoom = 1.0,
                 QPointF center = QPointF(0, 0));

// Smallest rectangle holding every pixel of exactly `colour` (alpha included); a null rect when none.
QRect colourBounds(const QImage &image, const QColor &colour);

// Number of pixels of exactly `colour` inside `area` (the whole image when area is null).
int countColour(const QImage &image, const QColor &colour, QRect area = QRect());

// The colour of one pixel, for readable failure messages.
QColor at(const QImage &image, int x, int y);

} // namespace PictureProbe
