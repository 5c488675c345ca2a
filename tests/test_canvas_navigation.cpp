// Looking around the picture: wheel zoom, left-button drags that pan or (with Control) zoom, the
// three reset commands and the background colour dialog.

#include "window/Sonoquill.h"
#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"
#include "support/DialogReplies.h"
#include "support/PictureProbe.h"
#include "support/WindowParts.h"
#include "window/PictureCanvas.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

using namespace WindowParts;

namespace {

// Counts the paint passes a widget receives.
class PaintCounter : public QObject {
public:
    // Installing the filter in the constructor starts counting at once, so tests read count before
    // and after an action rather than resetting it.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets every event, paint included, still reach the widget, so the counter
        // only watches.
        return false;
    }
};

// A shown 800 x 400 canvas over a small picture.
struct CanvasFixture {
    // Declared before canvas because members are built in declaration order and the canvas is
    // handed rl; paints follows canvas so that it can filter it.
    RenderList rl;
    PictureCanvas canvas{nullptr, rl};
    PaintCounter paints{&canvas};

    CanvasFixture()
    {
        // At zoom 1 on 800 x 400 the view spans -2..2 by -1..1 world units, so this red square
        // covers pixels (300, 100) to (500, 300).
        rl.add(makeRectangle(-0.5, 0.5, 0.5, -0.5, true, QColor(200, 0, 0)));
        canvas.resize(800, 400);
        canvas.show();
    }
    // Both checks matter: the pixel arithmetic of these tests assumes an exposed canvas of exactly
    // 800 x 400, where one pixel is 4 / 800 = 0.005 world units.
    bool ready() { return QTest::qWaitForWindowExposed(&canvas) && canvas.size() == QSize(800, 400); }
};

// The keyboard modifiers that QApplication::keyboardModifiers() reports, set through a key event
// as the toolkit sees one from the keyboard. Released again at the end of the scope.
class HeldModifiers {
public:
    HeldModifiers(QWidget *target, Qt::KeyboardModifiers mods) : widget(target)
    {
        // One key press carries the whole modifier set, so Control with Shift presses only
        // Key_Control yet reports both; with no modifier no key is pressed at all.
        if (mods != Qt::NoModifier)
            QTest::keyPress(widget, mods & Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift, mods);
    }
    // The release carries no modifiers, whichever key the constructor pressed, or none.
    ~HeldModifiers() { QTest::keyRelease(widget, Qt::Key_Control, Qt::NoModifier); }

private:
    QWidget *widget;
};

// Builds the mouse event by hand so it carries the modifiers HeldModifiers left in
// QApplication::keyboardModifiers() and a global position mapped from the widget point, then
// delivers it synchronously.
void send(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(pos), button, buttons,
                      QApplication::keyboardModifiers());
    QApplication::sendEvent(widget, &event);
}

// As on a real press, the buttons set includes the button just pressed, e.g. a right press with
// left held reports both.
void press(QWidget *w, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    send(w, QEvent::MouseButtonPress, pos, button, held | button);
}

// stillHeld must leave out the released button, since a real release reports the button state
// after it.
void release(QWidget *w, QPoint pos, Qt::MouseButton button, Qt::MouseButtons stillHeld)
{
    send(w, QEvent::MouseButtonRelease, pos, button, stillHeld);
}

// A move names no button of its own; held says which buttons are down, Qt::NoButton for a plain
// hover.
void move(QWidget *w, QPoint pos, Qt::MouseButtons held)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}

void wheel(QWidget *w, QPoint angleDelta)
{
    // Always the widget's middle, with an empty pixel delta, no modifiers and no inversion, so
    // only angleDelta varies between rows.
    const QPointF pos(400, 200);
    QWheelEvent event(pos, w->mapToGlobal(pos.toPoint()), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Each test builds its own canvas or window, so no zoom, pan or press state passes from one row to
// the next.
class TestCanvasNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void wheelZooms_data();
    void wheelZooms();
    void drag_data();
    void drag();
    void pictureFollowsThePointer_data();
    void pictureFollowsThePointer();
    void dragMeasuresFromThePressAndAddsUp();
    void dragGoesOnWhileAnotherButtonIsPressed();
    void resets_data();
    void resets();
    void backgroundColourDialog_data();
    void backgroundColourDialog();
};

void TestCanvasNavigation::initTestCase()
{
    // The toolkit's own colour dialog, so that the test can answer it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// The rows fit new zoom = start × (1 + d / 5000), with d the larger-magnitude angle component,
// then clamped to [1, 1000]: 2 × (1 − 120/5000) = 1.952, and (−240, 120) gives 2 × (1 − 240/5000)
// = 1.904. d = −5000 makes the factor 0, which clamps to 1.
void TestCanvasNavigation::wheelZooms_data()
{
    QTest::addColumn<double>("startZoom");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<double>("zoom");

    QTest::newRow("one notch away") << 1.0 << QPoint(0, 120) << 1.024;
    QTest::newRow("one notch toward, clamped to 1") << 1.0 << QPoint(0, -120) << 1.0;
    QTest::newRow("one notch toward at 2") << 2.0 << QPoint(0, -120) << 1.952;
    QTest::newRow("two notches away at 10") << 10.0 << QPoint(0, 240) << 10.48;
    QTest::newRow("away at 999, clamped to 1000") << 999.0 << QPoint(0, 120) << 1000.0;
    QTest::newRow("d = -5000 gives 1") << 50.0 << QPoint(0, -5000) << 1.0;
    QTest::newRow("d below -5000 gives 1") << 50.0 << QPoint(0, -7000) << 1.0;
    QTest::newRow("horizontal wheel") << 1.0 << QPoint(120, 0) << 1.024;
    QTest::newRow("dominant axis counts") << 2.0 << QPoint(-240, 120) << 1.904;
}

void TestCanvasNavigation::wheelZooms()
{
    QFETCH(double, startZoom);
    QFETCH(QPoint, angleDelta);
    QFETCH(double, zoom);

    CanvasFixture f;
    QVERIFY(f.ready());
    // Set directly, so every row starts from a known zoom and an off-centre pan that the wheel
    // must leave as it is.
    f.canvas.zoomFactor = startZoom;
    f.canvas.center = QPointF(0.25, -0.5);
    // Read after the fixture was shown, so paints caused by showing it do not count.
    const int paintsBefore = f.paints.count;

    wheel(&f.canvas, angleDelta);

    QCOMPARE(f.canvas.zoomFactor, zoom);
    QCOMPARE(f.canvas.center, QPointF(0.25, -0.5));
    QCOMPARE(f.paints.count, paintsBefore + 1); // repainted at once
}

// Pan rows: one pixel is 4 / (800 × zoom) world units, so (100, 50) at zoom 1 moves the centre by
// (0.5, 0.25), half that at zoom 2. Control rows fit zoom × (1 + (dx + dy) / 100), clamped to [1,
// 1000]: 2 × (1 − 30/100) = 1.4, and 1.5 × (1 − 120/100) falls below 1. Only Control alone zooms;
// with Shift as well it pans.
void TestCanvasNavigation::drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("startZoom");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");

    const int left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;

    QTest::newRow("left pans") << left << none << 1.0 << QPoint(100, 50) << 1.0 << QPointF(0.5, 0.25);
    QTest::newRow("left pans up and left") << left << none << 1.0 << QPoint(-200, -100) << 1.0 << QPointF(-1, -0.5);
    QTest::newRow("left pans by the zoomed view") << left << none << 2.0 << QPoint(100, 50) << 2.0
                                                 << QPointF(0.25, 0.125);
    QTest::newRow("shift pans") << left << shift << 1.0 << QPoint(100, 50) << 1.0 << QPointF(0.5, 0.25);
    QTest::newRow("alt pans") << left << alt << 1.0 << QPoint(100, 50) << 1.0 << QPointF(0.5, 0.25);
    QTest::newRow("control and shift pan") << left << (ctrl | shift) << 1.0 << QPoint(100, 50) << 1.0
                                           << QPointF(0.5, 0.25);
    QTest::newRow("control zooms in") << left << ctrl << 1.0 << QPoint(10, 5) << 1.15 << QPointF(0, 0);
    QTest::newRow("control zooms out") << left << ctrl << 2.0 << QPoint(-20, -10) << 1.4 << QPointF(0, 0);
    QTest::newRow("control (+30, -30) keeps zoom") << left << ctrl << 3.0 << QPoint(30, -30) << 3.0 << QPointF(0, 0);
    QTest::newRow("control clamps to 1") << left << ctrl << 1.5 << QPoint(-60, -60) << 1.0 << QPointF(0, 0);
    QTest::newRow("control clamps to 1000") << left << ctrl << 900.0 << QPoint(100, 0) << 1000.0 << QPointF(0, 0);
    QTest::newRow("right neither pans nor zooms") << right << none << 2.0 << QPoint(100, 50) << 2.0 << QPointF(0, 0);
    QTest::newRow("right with control does not zoom") << right << ctrl << 2.0 << QPoint(100, 50) << 2.0
                                                      << QPointF(0, 0);
    QTest::newRow("middle neither pans nor zooms") << middle << none << 1.0 << QPoint(100, 50) << 1.0
                                                   << QPointF(0, 0);
}

void TestCanvasNavigation::drag()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(double, startZoom);
    QFETCH(QPoint, by);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);

    CanvasFixture f;
    QVERIFY(f.ready());
    f.canvas.zoomFactor = startZoom;
    f.canvas.repaint(); // the view window of the last paint pass scales the pan

    const auto mouseButton = Qt::MouseButton(button);
    HeldModifiers held(&f.canvas, Qt::KeyboardModifiers(modifiers));
    // Confirms the key event really set the reported modifiers before any mouse event copies them.
    QCOMPARE(int(QApplication::keyboardModifiers()), modifiers);

    const QPoint start(400, 200);
    press(&f.canvas, start, mouseButton, Qt::NoButton);
    // Only a left press starts a drag; right and middle presses leave mouseDown false.
    QCOMPARE(f.canvas.mouseDown, mouseButton == Qt::LeftButton);
    const int paintsBefore = f.paints.count;
    move(&f.canvas, start + by, mouseButton);
    if (mouseButton == Qt::LeftButton)
        QCOMPARE(f.paints.count, paintsBefore + 1); // also when the zoom stays the same
    release(&f.canvas, start + by, mouseButton, Qt::NoButton);

    QCOMPARE(f.canvas.zoomFactor, zoom);
    QCOMPARE(f.canvas.center.x(), center.x());
    QCOMPARE(f.canvas.center.y(), center.y());
    // The position is recorded for every button, even when nothing pans.
    QCOMPARE(f.canvas.mousePosition, start + by);
    QVERIFY(!f.canvas.mouseDown);
}

void TestCanvasNavigation::pictureFollowsThePointer_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPointF>("center");

    QTest::newRow("right and down") << QPoint(100, 50) << QPointF(0.5, 0.25);
    QTest::newRow("left and up") << QPoint(-200, -100) << QPointF(-1, -0.5);
    QTest::newRow("right and up") << QPoint(100, -50) << QPointF(0.5, -0.25);
}

// A pan by (dx, dy) pixels moves every shape by exactly (dx, dy) pixels.
void TestCanvasNavigation::pictureFollowsThePointer()
{
    QFETCH(QPoint, by);
    QFETCH(QPointF, center);

    CanvasFixture f;
    QVERIFY(f.ready());
    const QColor shape(200, 0, 0);
    // Rendered before panning so the shifted bounds can be compared with the square's own, (300,
    // 100) to (500, 300).
    const QRect before = PictureProbe::colourBounds(PictureProbe::renderWidget(f.canvas), shape);
    QCOMPARE(before, QRect(QPoint(300, 100), QPoint(500, 300)));

    press(&f.canvas, QPoint(400, 200), Qt::LeftButton, Qt::NoButton);
    move(&f.canvas, QPoint(400, 200) + by, Qt::LeftButton);
    release(&f.canvas, QPoint(400, 200) + by, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(f.canvas.center, center);

    const QImage after = PictureProbe::renderWidget(f.canvas);
    // The border covers the outer ring of pixels, so a shifted square reaching the edge is clipped
    // to the inside: by (−200, −100) gives (100, 0) to (300, 200), seen as (100, 1) to (300, 200).
    QCOMPARE(PictureProbe::colourBounds(after, shape), before.translated(by) & QRect(1, 1, 798, 398));
    // World (0, 0) sits under the point the pointer moved to.
    QCOMPARE(PictureProbe::at(after, 400 + by.x(), 200 + by.y()), shape);
}

// Moves without a button only record the position; the first move of a drag measures from the
// press, and the moves of one drag add up.
void TestCanvasNavigation::dragMeasuresFromThePressAndAddsUp()
{
    CanvasFixture f;
    QVERIFY(f.ready());
    // A widget without tracking gets moves only while a button is down, and the hover steps here
    // rely on moves without one.
    QVERIFY(f.canvas.hasMouseTracking());

    move(&f.canvas, QPoint(10, 10), Qt::NoButton);
    QCOMPARE(f.canvas.mousePosition, QPoint(10, 10));
    QCOMPARE(f.canvas.center, QPointF(0, 0));

    // The press overwrites the hover position, so the first drag step is measured from (400, 200),
    // not (10, 10): (20, 10) pixels give (0.1, 0.05).
    press(&f.canvas, QPoint(400, 200), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(f.canvas.mousePosition, QPoint(400, 200));
    move(&f.canvas, QPoint(420, 210), Qt::LeftButton);
    QCOMPARE(f.canvas.center, QPointF(0.1, 0.05));
    move(&f.canvas, QPoint(450, 225), Qt::LeftButton);
    // Steps of (30, 15) and (50, 25) add up to (100, 50) from the press, giving the same (0.5,
    // 0.25) that a single step would.
    move(&f.canvas, QPoint(500, 250), Qt::LeftButton);
    QCOMPARE(f.canvas.center, QPointF(0.5, 0.25));
    release(&f.canvas, QPoint(500, 250), Qt::LeftButton, Qt::NoButton);

    // After the release a move only records the position; centre and zoom stay as they were.
    move(&f.canvas, QPoint(700, 300), Qt::NoButton);
    QCOMPARE(f.canvas.center, QPointF(0.5, 0.25));
    QCOMPARE(f.canvas.zoomFactor, 1.0);
}

// Pressing another button keeps a left drag going; the first release of any button ends it.
void TestCanvasNavigation::dragGoesOnWhileAnotherButtonIsPressed()
{
    CanvasFixture f;
    QVERIFY(f.ready());

    press(&f.canvas, QPoint(400, 200), Qt::LeftButton, Qt::NoButton);
    // 10 pixels at 0.005 world units each move the centre by 0.05.
    move(&f.canvas, QPoint(410, 200), Qt::LeftButton);
    QCOMPARE(f.canvas.center, QPointF(0.05, 0));

    // The right press reports left still held; it must neither end nor restart the drag.
    press(&f.canvas, QPoint(410, 200), Qt::RightButton, Qt::LeftButton);
    QVERIFY(f.canvas.mouseDown);
    move(&f.canvas, QPoint(420, 200), Qt::LeftButton | Qt::RightButton);
    QCOMPARE(f.canvas.center, QPointF(0.1, 0));

    // Releasing the right button ends the drag even though left is still down.
    release(&f.canvas, QPoint(420, 200), Qt::RightButton, Qt::LeftButton);
    QVERIFY(!f.canvas.mouseDown);
    move(&f.canvas, QPoint(440, 220), Qt::LeftButton); // left still held, but the drag is over
    QCOMPARE(f.canvas.center, QPointF(0.1, 0));
    QCOMPARE(f.canvas.mousePosition, QPoint(440, 220));

    release(&f.canvas, QPoint(440, 220), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!f.canvas.mouseDown);

    // A right press alone starts nothing.
    press(&f.canvas, QPoint(440, 220), Qt::RightButton, Qt::NoButton);
    QVERIFY(!f.canvas.mouseDown);
    release(&f.canvas, QPoint(440, 220), Qt::RightButton, Qt::NoButton);
}

void TestCanvasNavigation::resets_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");

    // Every row starts from zoom 5 and centre (0.3, −0.2); each command resets only what its name
    // says.
    QTest::newRow("Reset Center keeps zoom 5") << "Reset Center" << 5.0 << QPointF(0, 0);
    QTest::newRow("Reset Zoom keeps the pan") << "Reset Zoom" << 1.0 << QPointF(0.3, -0.2);
    QTest::newRow("Reset Center and Zoom") << "Reset Center and Zoom" << 1.0 << QPointF(0, 0);
}

// The commands of the Image menu on the window's own canvas; each repaints at once.
void TestCanvasNavigation::resets()
{
    QFETCH(QString, command);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);

    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // An empty result stops the row before trigger() is called.
    QAction *action = WindowParts::action(w, command);
    QVERIFY(action);

    w.canvas()->zoomFactor = 5;
    w.canvas()->center = QPointF(0.3, -0.2);
    // One record, so any change the command made to the picture would show in the count checked at
    // the end.
    w.session().picture().add(makePoint(0, 0, Qt::red));
    // Installed after the setup so only paints caused by trigger() are counted; a count of exactly
    // one means the canvas painted before trigger() returned.
    PaintCounter paints(w.canvas());

    action->trigger();

    QCOMPARE(w.canvas()->zoomFactor, zoom);
    QCOMPARE(w.canvas()->center, center);
    QCOMPARE(paints.count, 1);
    const RenderList::View records = w.session().picture().view();
    QCOMPARE(records.length(), 1); // the picture is not touched
}

void TestCanvasNavigation::backgroundColourDialog_data()
{
    QTest::addColumn<QColor>("before");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QColor>("after");

    // Cancelling keeps whatever colour was set before; accepting sets the dialog's chosen green
    // over either start colour.
    QTest::newRow("cancel keeps white") << QColor(Qt::white) << false << QColor(Qt::white);
    QTest::newRow("cancel keeps red") << QColor(220, 20, 20) << false << QColor(220, 20, 20);
    QTest::newRow("accept over white") << QColor(Qt::white) << true << QColor(10, 200, 30);
    QTest::newRow("accept over red") << QColor(220, 20, 20) << true << QColor(10, 200, 30);
}

// The "Background Color" button opens the colour dialog on white, whatever the background is.
void TestCanvasNavigation::backgroundColourDialog()
{
    QFETCH(QColor, before);
    QFETCH(bool, accept);
    QFETCH(QColor, after);

    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Set directly, so the dialog opening on white below shows that it does not start from the
    // current background.
    w.canvas()->backgroundColor = before;

    QColor openedOn;
    bool wasColourDialog = false;
    // Runs for each dialog opened during the click; any other dialog is closed so the click can
    // return, and wasColourDialog keeps whether the last one was the colour dialog.
    DialogReplies replies([&](QWidget *dialog) {
        auto *colourDialog = qobject_cast<QColorDialog *>(dialog);
        wasColourDialog = colourDialog != nullptr;
        if (!colourDialog) {
            dialog->close();
            return;
        }
        openedOn = colourDialog->currentColor();
        if (accept) {
            // The colour is set before accept(), so it is the one the canvas should receive.
            colourDialog->setCurrentColor(QColor(10, 200, 30));
            colourDialog->accept();
        } else {
            colourDialog->reject();
        }
    });
    QTest::mouseClick(button(w, "Background Color"), Qt::LeftButton);

    QCOMPARE(replies.answered(), 1);
    QCOMPARE(replies.dialogs, 1);
    QCOMPARE(replies.leftOpen, 0);
    QVERIFY(wasColourDialog);
    QCOMPARE(openedOn, QColor(Qt::white));
    QCOMPARE(w.canvas()->backgroundColor, after);
    // Renders the canvas afresh so the check covers what is painted, not only the field; the
    // middle pixel is expected to show the new background.
    const QImage image = PictureProbe::renderWidget(*w.canvas());
    QCOMPARE(PictureProbe::at(image, image.width() / 2, image.height() / 2), after);
}

QTEST_MAIN(TestCanvasNavigation)
#include "test_canvas_navigation.moc"
