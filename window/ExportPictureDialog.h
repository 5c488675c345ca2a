#pragma once

#include "output/PictureExport.h"

#include <QDialog>
#include <QSize>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// What the Export Picture dialog keeps from one opening to the next in a run (nothing is kept
// between runs). Zoom and centre are not among them: they start from the canvas's view each time.
struct ExportPictureChoices {
    PictureFormat format = PictureFormat::Png;
    int scale = 1;              // 1, 2, 4 or 8 times the canvas's size; 0 for a size typed in
    QSize typedSize;            // pixels, the size typed in when scale is 0
    bool keepProportion = true; // a side typed in sets the other in the canvas's proportion
    bool transparent = false;
};

// The settings of Image > Export Picture: format, size (the canvas's scaled 1, 2, 4 or 8 times, or
// "custom" once a side is typed, the other side following in the canvas's proportion unless "Keep
// proportion" is off), transparent background, zoom factor and centre in world units (the canvas's
// by default). GUI thread only.
class ExportPictureDialog : public QDialog {
    Q_OBJECT
public:
    // `current` the canvas's view, whose size the scales multiply; `kept` the choices of the
    // dialog's last acceptance in this run.
    ExportPictureDialog(QWidget *parent, const PictureView &current, const ExportPictureChoices &kept = {});

    PictureFormat format() const;
    PictureView view() const;
    ExportPictureChoices choices() const;

    // The widgets, for tests.
    QComboBox *formatBox = nullptr;
    QSpinBox *widthBox = nullptr;
    QSpinBox *heightBox = nullptr;
    QComboBox *scaleBox = nullptr; // x1, x2, x4, x8 of the canvas size, then "custom"
    QCheckBox *keepProportionBox = nullptr;
    QCheckBox *transparentBox = nullptr;
    QDoubleSpinBox *zoomBox = nullptr;
    QDoubleSpinBox *centerXBox = nullptr;
    QDoubleSpinBox *centerYBox = nullptr;

private:
    void formatChosen();
    void scaleChosen();
    // A side was typed: "custom", and the other side in the canvas's proportion when kept.
    void sideTyped(QSpinBox *typed);
    // Sets the other side from `typed` in the canvas's proportion.
    void followSide(QSpinBox *typed);
    void setSide(QSpinBox *side, double value);

    const QSize canvas;
    const QColor background;
};
