#pragma once

#include "canvas/RenderList.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <array>

// The canvas: paints the whole render list on every paint event (no cached pixels) and lets the
// user zoom and pan with the mouse.
class ObjectListViewer : public QWidget {
    Q_OBJECT
public:
    ObjectListViewer(QWidget *parent, const RenderList &source);

    double zoomfactor = 1.0;
    QPointF center{0, 0};
    QPoint mousePosition{0, 0};
    bool mouseDown = false;
    QColor backgroundcolor = QColor::fromRgbF(1, 1, 1, 1);
    // View window [xmin, xmax, ymin, ymax] as the last paint pass computed it.
    std::array<double, 4> screen{-1, 1, -1, 1};

public slots:
    void SetBackCol();
    void resetCenter();
    void resetZoom();
    void resetCenterAndZoom();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void clampZoom();

    const RenderList &mainapp;
};
