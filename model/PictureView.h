#pragma once

#include <QColor>
#include <QPointF>
#include <QSize>

// How the picture is seen: the page and the view window on it. The canvas gives its current one;
// picture export, videos, recipes and the renderer each take one whole.
struct PictureView {
    QSize size{1200, 800};        // pixels; for PDF points, one pixel each
    double zoom = 1.0;            // [minZoom, maxZoom] of ViewWindow.h
    QPointF center{0, 0};         // pan offset in world units
    QColor background{Qt::white};
    bool transparent = false;     // background left out (PNG, SVG, PDF); the border is still drawn
};
