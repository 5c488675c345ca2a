#pragma once

#include <QDialog>
#include <QSize>

class QSpinBox;

// Asks for a video's size and frame rate; starts at 1280x720, 30 frames per second. Sides are even
// (the video's colour planes are halved both ways), 16 to 7680 by 16 to 4320 pixels.
class VideoSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoSettingsDialog(QWidget *parent);

    QSize videoSize() const;
    int framesPerSecond() const; // 1 to 120

    QSpinBox *widthBox = nullptr;
    QSpinBox *heightBox = nullptr;
    QSpinBox *fpsBox = nullptr;
};
