#include "window/FullScreenCanvas.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

FullScreenCanvas::FullScreenCanvas(QMainWindow &mainWindow, QWidget &canvasWidget, QAction &toggle)
    : window(mainWindow), canvas(canvasWidget), toggleAction(toggle)
{
    pointerTimer.setSingleShot(true);
    pointerTimer.setInterval(pointerHideMs);
    connect(&pointerTimer, &QTimer::timeout, this, [this] { canvas.setCursor(Qt::BlankCursor); });
}

FullScreenCanvas::~FullScreenCanvas()
{
    leave();
}

void FullScreenCanvas::toggle()
{
    if (active())
        leave();
    else
        enter();
}

void FullScreenCanvas::enter()
{
    if (active() || window.centralWidget() != &canvas)
        return;
    QScreen *screen = window.screen();
    surface = std::make_unique<QWidget>();
    surface->setWindowTitle(window.windowTitle());
    auto *layout = new QVBoxLayout(surface.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window.takeCentralWidget());
    // The main window's shortcuts do not reach another window: the toggle and Esc are its own.
    surface->addAction(&toggleAction);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), surface.get()), &QShortcut::activated, this,
            &FullScreenCanvas::leave);
    surface->installEventFilter(this);
    canvas.installEventFilter(this);
    surface->setGeometry(screen->geometry());
    surface->winId();
    surface->windowHandle()->setScreen(screen);
    surface->showFullScreen();
    surface->activateWindow();
    canvas.setFocus();
    pointerTimer.start();
}

void FullScreenCanvas::leave()
{
    if (!active())
        return;
    pointerTimer.stop();
    canvas.removeEventFilter(this);
    canvas.unsetCursor();
    window.setCentralWidget(&canvas);
    // The surface goes after the canvas has left it; events still queued for it go with it.
    std::unique_ptr<QWidget> closing = std::move(surface);
    closing->removeEventFilter(this);
    closing->hide();
    closing.reset();
    window.activateWindow();
}

bool FullScreenCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &canvas && event->type() == QEvent::MouseMove) {
        canvas.unsetCursor();
        pointerTimer.start();
    } else if (surface && watched == surface.get() && event->type() == QEvent::Close) {
        // Closed by the window manager: back to the window rather than a lost canvas.
        event->ignore();
        QMetaObject::invokeMethod(this, &FullScreenCanvas::leave, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
