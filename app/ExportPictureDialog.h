#pragma once

#include "canvas/PictureExport.h"

#include <QDialog>
#include <QSize>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// The settings of Image > Export Picture: format, size (the canvas's by default, scaled 2, 4 or 8
// times with its aspect ratio kept), transparent background, zoom and centre (the canvas's by
// default). GUI thread only.
class ExportPictureDialog : public QDialog {
    Q_OBJECT
public:
    // canvasSize in pixels; zoom in [1, 1000]; center the pan offset in world units.
    ExportPictureDialog(QWidget *parent, QSize canvasSize, double zoom, QPointF center, const QColor &background);

    PictureFormat format() const;
    PictureView view() const;

    // The widgets, for tests.
    QComboBox *formatBox = nullptr;
    QComboBox *scaleBox = nullptr; // x1, x2, x4, x8 of the canvas size
    QSpinBox *widthBox = nullptr;
    QSpinBox *heightBox = nullptr;
    QCheckBox *transparentBox = nullptr;
    QDoubleSpinBox *zoomBox = nullptr;
    QDoubleSpinBox *centerXBox = nullptr;
    QDoubleSpinBox *centerYBox = nullptr;

private:
    void formatChosen();
    void scaleChosen();

    const QSize canvas;
    const QColor background;
};
