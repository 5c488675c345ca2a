/*
 * Shows the render list through a PicturePainter made anew on each paint event, and keeps the view
 * state (zoom, centre, background) that the painter is built from. The wheel and a Control-drag
 * change the zoom, both held by clampZoom; a plain left-drag pans by turning the pixel step into
 * world units. That turn uses the `screen` window saved by the last paint, so panning follows the
 * view as it was last drawn. The slots reset the view or pick a new background.
 */
#include "canvas/ObjectListViewer.h"

#include "canvas/PicturePainter.h"
#include "canvas/ViewWindow.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ObjectListViewer::ObjectListViewer(QWidget *parent, const RenderList &source) : QWidget(parent), mainapp(source)
{
    setMouseTracking(true);
}

void ObjectListViewer::paintEvent(QPaintEvent *)
{
    // The window follows from the current size, zoom and centre; it is kept in `screen` for the
    // pan in mouseMoveEvent.
    PicturePainter painter(width(), height(), zoomfactor, center);
    screen = painter.screen();
    QPainter qp(this);
    painter.paint(qp, mainapp, backgroundcolor);
}

void ObjectListViewer::clampZoom()
{
    if (zoomfactor < minZoom)
        zoomfactor = minZoom;
    if (zoomfactor > maxZoom)
        zoomfactor = maxZoom;
}

void ObjectListViewer::wheelEvent(QWheelEvent *event)
{
    // Qt 5's delta(): the turn along the dominant axis in eighths of a degree.
    const QPoint turn = event->angleDelta();
    const int d = qAbs(turn.x()) > qAbs(turn.y()) ? turn.x() : turn.y();
    // One wheel notch of 120 eighths of a degree gives 1 + 120 / 5000 = 1.024, a 2.4% zoom in; a
    // notch the other way gives 0.976.
    zoomfactor *= 1 + d / 5000.0;
    clampZoom();
    repaint();
}

void ObjectListViewer::mousePressEvent(QMouseEvent *event)
{
    // Recorded on every press, so the first drag step is measured from the press point.
    mousePosition = event->pos();
    if (event->button() == Qt::LeftButton)
        mouseDown = true;
}

void ObjectListViewer::mouseReleaseEvent(QMouseEvent *)
{
    mouseDown = false;
}

void ObjectListViewer::mouseMoveEvent(QMouseEvent *event)
{
    // The position is stored before the button check; with mouse tracking on, it stays current
    // between drags.
    const QPoint last = mousePosition;
    mousePosition = event->pos();
    const int dx = mousePosition.x() - last.x();
    const int dy = mousePosition.y() - last.y();
    if (!mouseDown)
        return;
    if (QApplication::keyboardModifiers() == Qt::ControlModifier) {
        // A drag 10 pixels right and 10 down multiplies the zoom by 1.2.
        zoomfactor *= 1 + (dx + dy) / 100.0;
        clampZoom();
    } else {
        // Pixels turn into world units at the rate of the window's width per widget width: with xr
        // = 2 on a 400-pixel widget, 10 pixels move the centre 0.05.
        const double xr = screen[1] - screen[0];
        const double yr = screen[3] - screen[2];
        center.setX(center.x() + dx * xr / width());
        center.setY(center.y() + dy * yr / height());
    }
    repaint();
}

void ObjectListViewer::SetBackCol()
{
    const QColor chosen = QColorDialog::getColor();
    // A cancelled dialog gives an invalid colour; the background then stays as it was.
    if (chosen.isValid())
        backgroundcolor = chosen;
    update();
}

void ObjectListViewer::resetCenter()
{
    center = QPointF(0, 0);
    repaint();
}

void ObjectListViewer::resetZoom()
{
    zoomfactor = 1;
    repaint();
}

void ObjectListViewer::resetCenterAndZoom()
{
    center = QPointF(0, 0);
    zoomfactor = 1;
    repaint();
}
