#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QAction;
class QMainWindow;
class QWidget;

// Full Screen: the window's canvas alone on the whole of the screen the window is on, with no
// menus, toolbars or controls, and back. The canvas moves into a full-screen window of its own
// and back into the main window, which is left as it was (geometry, bars, dock); the canvas keeps
// its zoom and centre, and its wheel and drag work as before. The pointer hides after two seconds
// still. The toggle action (F11) and Esc come back. GUI thread.
class FullScreenCanvas : public QObject {
    Q_OBJECT
public:
    static constexpr int pointerHideMs = 2000;

    // `canvas` is the window's central widget; `toggle` is the command that calls toggle().
    FullScreenCanvas(QMainWindow &window, QWidget &canvas, QAction &toggle);
    // Puts the canvas back into the window, which must outlive this object.
    ~FullScreenCanvas() override;

    bool active() const { return surface != nullptr; }
    void toggle();
    void enter();
    void leave();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow &window;
    QWidget &canvas;
    QAction &toggleAction;
    std::unique_ptr<QWidget> surface;
    QTimer pointerTimer;
};
