// Full Screen through the real window: the canvas alone on the window's screen, the view kept,
// wheel and drag working there, the pointer hiding while still, and F11 or Esc back to the window
// exactly as it was.

#include "window/Sonoquill.h"
#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "support/WindowParts.h"
#include "window/PictureCanvas.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest>

using namespace WindowParts;

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendWheel(QWidget *widget, QPoint pos, int angle)
{
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The window shown at a known place with a picture and a view away from the defaults.
struct ShownWindow {
    Sonoquill window;
    QRect geometry{60, 40, 1000, 740};

    ShownWindow()
    {
        window.setGeometry(geometry);
        window.session().picture().add(makeRectangle(-0.5, 0.5, 0.5, -0.5, true, QColor(200, 0, 0)));
        window.canvas()->zoomFactor = 3;
        window.canvas()->center = QPointF(0.2, -0.1);
    }
    bool ready()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) && window.geometry() == geometry;
    }
    QWidget *surface() const { return window.canvas()->window(); }
    bool inWindow() const { return window.centralWidget() == window.canvas() && surface() == &window; }
};

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT
private slots:
    void entersAndLeaves_data();
    void entersAndLeaves();
    void wheelAndDragWork();
    void pointerHidesWhenStill();
    void closingTheSurfaceReturns();
};

void TestFullScreen::entersAndLeaves_data()
{
    QTest::addColumn<int>("leaveKey");
    QTest::addColumn<bool>("byMenuCommand");
    QTest::newRow("F11 in, F11 out") << int(Qt::Key_F11) << false;
    QTest::newRow("F11 in, Esc out") << int(Qt::Key_Escape) << false;
    QTest::newRow("menu command in, F11 out") << int(Qt::Key_F11) << true;
}

void TestFullScreen::entersAndLeaves()
{
    QFETCH(int, leaveKey);
    QFETCH(bool, byMenuCommand);
    ShownWindow shown;
    QVERIFY(shown.ready());
    Sonoquill &w = shown.window;
    QCOMPARE(action(w, "&Full Screen")->shortcut(), QKeySequence(Qt::Key_F11));

    if (byMenuCommand)
        action(w, "&Full Screen")->trigger();
    else
        QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(!shown.inWindow());
    QWidget *surface = shown.surface();
    QVERIFY(QTest::qWaitForWindowActive(surface));
    QVERIFY(surface->isFullScreen());
    const QRect screen = w.screen()->geometry();
    QCOMPARE(surface->geometry(), screen);
    QCOMPARE(w.canvas()->size(), screen.size());
    // The canvas alone: none of the window's bars or controls came along.
    QVERIFY(surface->findChildren<QMenuBar *>().isEmpty());
    QVERIFY(surface->findChildren<QToolBar *>().isEmpty());
    QVERIFY(surface->findChildren<QDockWidget *>().isEmpty());
    QCOMPARE(w.canvas()->zoomFactor, 3.0);
    QCOMPARE(w.canvas()->center, QPointF(0.2, -0.1));

    QTest::keyClick(surface, static_cast<Qt::Key>(leaveKey));
    QVERIFY(shown.inWindow());
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.geometry(), shown.geometry);
    QVERIFY(!w.isFullScreen());
    QVERIFY(w.menuBar()->isVisible());
    QCOMPARE(w.canvas()->zoomFactor, 3.0);
    QCOMPARE(w.canvas()->center, QPointF(0.2, -0.1));
    QVERIFY(w.canvas()->isVisible());
    QTRY_COMPARE(w.canvas()->size(), w.centralWidget()->geometry().size());

    // And again: a second round trip works as the first.
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(!shown.inWindow());
    QVERIFY(QTest::qWaitForWindowActive(shown.surface()));
    QTest::keyClick(shown.surface(), Qt::Key_Escape);
    QVERIFY(shown.inWindow());
    QCOMPARE(w.geometry(), shown.geometry);
}

void TestFullScreen::wheelAndDragWork()
{
    ShownWindow shown;
    QVERIFY(shown.ready());
    Sonoquill &w = shown.window;
    action(w, "&Full Screen")->trigger();
    QVERIFY(QTest::qWaitForWindowActive(shown.surface()));
    PictureCanvas *canvas = w.canvas();
    const QPoint middle = canvas->rect().center();

    sendWheel(canvas, middle, 120);
    QVERIFY(canvas->zoomFactor > 3.0);
    const double zoomed = canvas->zoomFactor;

    const QPointF before = canvas->center;
    sendMouse(canvas, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, middle + QPoint(100, 40), Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, middle + QPoint(100, 40), Qt::LeftButton, Qt::NoButton);
    QVERIFY(canvas->center != before);
    const QPointF panned = canvas->center;

    // What was changed full screen stays changed in the window.
    action(w, "&Full Screen")->trigger();
    QVERIFY(shown.inWindow());
    QCOMPARE(canvas->zoomFactor, zoomed);
    QCOMPARE(canvas->center, panned);
}

void TestFullScreen::pointerHidesWhenStill()
{
    ShownWindow shown;
    QVERIFY(shown.ready());
    Sonoquill &w = shown.window;
    PictureCanvas *canvas = w.canvas();
    action(w, "&Full Screen")->trigger();
    QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE_WITH_TIMEOUT(canvas->cursor().shape(), Qt::BlankCursor, 10000);

    // A move shows it again, until the next two seconds still.
    sendMouse(canvas, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE_WITH_TIMEOUT(canvas->cursor().shape(), Qt::BlankCursor, 10000);

    // Back in the window the pointer shows and stays.
    QTest::keyClick(shown.surface(), Qt::Key_Escape);
    QVERIFY(shown.inWindow());
    QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
    QTest::qWait(2500);
    QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
}

// The window manager closing the full-screen window brings the canvas back, not loses it.
void TestFullScreen::closingTheSurfaceReturns()
{
    ShownWindow shown;
    QVERIFY(shown.ready());
    Sonoquill &w = shown.window;
    action(w, "&Full Screen")->trigger();
    QVERIFY(!shown.inWindow());
    shown.surface()->close();
    QTRY_VERIFY(shown.inWindow());
    QCOMPARE(w.geometry(), shown.geometry);
    QCOMPARE(w.canvas()->zoomFactor, 3.0);
}

QTEST_MAIN(TestFullScreen)
#include "test_full_screen.moc"
#include "support/WindowParts.h"
