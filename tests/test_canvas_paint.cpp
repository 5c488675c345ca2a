// Painting the picture: the view window, the world-to-pixel transform, and the pixels that each kind
// of record, the background and the border leave on the canvas.

#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"
#include "painting/PicturePainter.h"
#include "support/PictureProbe.h"
#include "window/PictureCanvas.h"

#include <QPainter>
#include <QtTest>

#include <limits>

using PictureProbe::at;
using PictureProbe::colourBounds;
using PictureProbe::countColour;

namespace {

const QColor black(0, 0, 0);
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);
const QColor green(0, 170, 0);
const QColor blue(0, 0, 255);
const QColor yellow(240, 220, 0);
const QColor background(120, 200, 230);

// The on-screen canvas, painted by its own paint handler.
QImage renderCanvas(const RenderList &rl, QSize size, const QColor &bg = background)
{
    PictureCanvas canvas(nullptr, rl);
    canvas.resize(size);
    canvas.backgroundColor = bg;
    return PictureProbe::renderWidget(canvas);
}

// Every pixel of `area` has `colour`.
bool allOf(const QImage &image, QRect area, const QColor &colour)
{
    return PictureProbe::countColour(image, colour, area) == area.width() * area.height();
}

} // namespace

class TestCanvasPaint : public QObject {
    Q_OBJECT

private slots:
    void transform_data();
    void transform();
    void viewWindow_data();
    void viewWindow();
    void pointsLandOnTheirPixel_data();
    void pointsLandOnTheirPixel();

    void emptyListPaintsBackgroundAndBorderOnly_data();
    void emptyListPaintsBackgroundAndBorderOnly();
    void circleFillsItsRectangle_data();
    void circleFillsItsRectangle();
    void filledCircleLeavesLaterShapesHollow();
    void filledRectangleHasNoOutline();
    void unfilledRectangleLeavesItsInterior();
    void linesCoverTheirPixels();
    void unfilledTriangleIsThreeLines();
    void unknownKindIsSkipped();
    void laterRecordsPaintOverEarlierOnes();
    void borderCoversShapesAtTheEdge();
    void shapesReachingFarOffThePicture_data();
    void shapesReachingFarOffThePicture();
};

void TestCanvasPaint::transform_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("pan");
    QTest::addColumn<QPointF>("world");
    QTest::addColumn<QPoint>("pixel");

    const QSize wide(800, 400);
    const QPointF none(0, 0);
    QTest::newRow("origin") << wide << 1.0 << none << QPointF(0, 0) << QPoint(400, 200);
    QTest::newRow("upper right of the unit square") << wide << 1.0 << none << QPointF(1, 1) << QPoint(600, 0);
    QTest::newRow("lower left corner") << wide << 1.0 << none << QPointF(-2, -1) << QPoint(0, 400);
    QTest::newRow("lower right of the unit square") << wide << 1.0 << none << QPointF(1, -1) << QPoint(600, 400);
    QTest::newRow("pan moves the origin") << wide << 1.0 << QPointF(0.5, 0.25) << QPointF(0, 0) << QPoint(500, 250);
    QTest::newRow("world (-cx, cy) is the middle") << wide << 1.0 << QPointF(0.5, 0.25) << QPointF(-0.5, 0.25)
                                                  << QPoint(400, 200);
    QTest::newRow("zoom 2 leaves the widget") << wide << 2.0 << none << QPointF(1, 1) << QPoint(800, -200);
    QTest::newRow("zoom 2 scales about the middle") << wide << 2.0 << QPointF(0.5, 0.25) << QPointF(-0.5, 0.25)
                                                   << QPoint(400, 200);
    QTest::newRow("tall widget") << QSize(400, 800) << 1.0 << none << QPointF(1, 1) << QPoint(400, 200);
    QTest::newRow("square widget") << QSize(500, 500) << 1.0 << none << QPointF(-1, 1) << QPoint(0, 0);
    // Truncation toward zero: 399.9 -> 399, -0.7 -> 0 (not -1) on both axes.
    QTest::newRow("x 399.9 truncates") << wide << 1.0 << none << QPointF(-0.0005, 0) << QPoint(399, 200);
    QTest::newRow("x -0.7 truncates to 0") << wide << 1.0 << none << QPointF(-2.0035, 0) << QPoint(0, 200);
    QTest::newRow("y -0.7 truncates to 0") << wide << 1.0 << none << QPointF(0, 1.0035) << QPoint(400, 0);
    QTest::newRow("x -1.5 truncates to -1") << wide << 1.0 << none << QPointF(-2.0075, 0) << QPoint(-1, 200);
}

void TestCanvasPaint::transform()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, pan);
    QFETCH(QPointF, world);
    QFETCH(QPoint, pixel);

    const PicturePainter painter(size.width(), size.height(), zoom, pan);
    QCOMPARE(painter.XYtoQPoint(world.x(), world.y()), pixel);
}

void TestCanvasPaint::viewWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("pan");
    QTest::addColumn<QVector<double>>("screen");

    QTest::newRow("wide") << QSize(800, 400) << 1.0 << QPointF(0, 0) << QVector<double>{-2, 2, -1, 1};
    QTest::newRow("wide, panned") << QSize(800, 400) << 1.0 << QPointF(0.5, 0.25)
                                  << QVector<double>{-1.5, 2.5, -0.75, 1.25};
    QTest::newRow("wide, zoom 2") << QSize(800, 400) << 2.0 << QPointF(0, 0) << QVector<double>{-1, 1, -0.5, 0.5};
    QTest::newRow("tall") << QSize(400, 800) << 1.0 << QPointF(0, 0) << QVector<double>{-1, 1, -2, 2};
    QTest::newRow("square") << QSize(300, 300) << 1.0 << QPointF(0, 0) << QVector<double>{-1, 1, -1, 1};
    QTest::newRow("square, zoom 4") << QSize(300, 300) << 4.0 << QPointF(0, 0)
                                    << QVector<double>{-0.25, 0.25, -0.25, 0.25};
}

// The canvas computes its view window in each paint pass from its size, zoom and pan.
void TestCanvasPaint::viewWindow()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, pan);
    QFETCH(QVector<double>, screen);

    RenderList rl;
    PictureCanvas canvas(nullptr, rl);
    canvas.resize(size);
    canvas.zoomFactor = zoom;
    canvas.center = pan;
    PictureProbe::renderWidget(canvas);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(canvas.screen[size_t(i)], screen[i]);
}

void TestCanvasPaint::pointsLandOnTheirPixel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("pan");
    QTest::addColumn<QPointF>("world");
    QTest::addColumn<QPoint>("pixel");

    QTest::newRow("origin") << QSize(800, 400) << 1.0 << QPointF(0, 0) << QPointF(0, 0) << QPoint(400, 200);
    QTest::newRow("y grows upwards") << QSize(800, 400) << 1.0 << QPointF(0, 0) << QPointF(0.5, 0.5)
                                     << QPoint(500, 100);
    QTest::newRow("panned") << QSize(800, 400) << 1.0 << QPointF(0.5, 0.25) << QPointF(0, 0) << QPoint(500, 250);
    QTest::newRow("zoomed") << QSize(800, 400) << 2.0 << QPointF(0, 0) << QPointF(-0.5, -0.25)
                            << QPoint(200, 300);
    QTest::newRow("tall") << QSize(400, 800) << 1.0 << QPointF(0, 0) << QPointF(0.5, -1.5) << QPoint(300, 700);
}

// The same transform on the canvas widget and in a paint pass onto an image.
void TestCanvasPaint::pointsLandOnTheirPixel()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, pan);
    QFETCH(QPointF, world);
    QFETCH(QPoint, pixel);

    RenderList rl;
    rl.add(makePoint(world.x(), world.y(), red));

    PictureCanvas canvas(nullptr, rl);
    canvas.resize(size);
    canvas.zoomFactor = zoom;
    canvas.center = pan;
    const QImage onScreen = PictureProbe::renderWidget(canvas);
    QCOMPARE(colourBounds(onScreen, red), QRect(pixel, QSize(1, 1)));

    const QImage painted = PictureProbe::paintList(rl, size, white, zoom, pan);
    QCOMPARE(colourBounds(painted, red), QRect(pixel, QSize(1, 1)));
}

void TestCanvasPaint::emptyListPaintsBackgroundAndBorderOnly_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("bg");

    QTest::newRow("800x400 default white") << QSize(800, 400) << QColor(Qt::white);
    QTest::newRow("800x400 coloured") << QSize(800, 400) << background;
    QTest::newRow("tall") << QSize(120, 300) << QColor(40, 50, 60);
    QTest::newRow("3x3") << QSize(3, 3) << background;
}

void TestCanvasPaint::emptyListPaintsBackgroundAndBorderOnly()
{
    QFETCH(QSize, size);
    QFETCH(QColor, bg);

    RenderList rl;
    PictureCanvas canvas(nullptr, rl);
    canvas.resize(size);
    if (bg != QColor(Qt::white))
        canvas.backgroundColor = bg;
    else
        QCOMPARE(canvas.backgroundColor, QColor(Qt::white)); // the initial background
    const QImage image = PictureProbe::renderWidget(canvas);

    const int w = size.width(), h = size.height();
    QVERIFY(allOf(image, QRect(0, 0, w, 1), black));
    QVERIFY(allOf(image, QRect(0, h - 1, w, 1), black));
    QVERIFY(allOf(image, QRect(0, 0, 1, h), black));
    QVERIFY(allOf(image, QRect(w - 1, 0, 1, h), black));
    const QRect inside(1, 1, w - 2, h - 2);
    QVERIFY(allOf(image, inside, bg));
    QCOMPARE(countColour(image, black) + countColour(image, bg), w * h);
}

void TestCanvasPaint::circleFillsItsRectangle_data()
{
    QTest::addColumn<bool>("fill");
    QTest::newRow("filled") << true;
    QTest::newRow("outline") << false;
}

// Radius 0.5 at the origin on 800 x 400: the rectangle from (300, 100) to (500, 300), 201 x 201
// pixels; the toolkit strokes an ellipse one pen width beyond the rectangle's inclusive corner.
void TestCanvasPaint::circleFillsItsRectangle()
{
    QFETCH(bool, fill);

    RenderList rl;
    rl.add(makeCircle(0, 0, 0.5, fill, red));
    const QImage image = renderCanvas(rl, QSize(800, 400));

    QCOMPARE(colourBounds(image, red), QRect(QPoint(300, 100), QPoint(501, 301)));
    // The extreme columns and rows touch the circle in their middle.
    QCOMPARE(at(image, 300, 200), red);
    QCOMPARE(at(image, 299, 200), background);
    QCOMPARE(at(image, 400, 100), red);
    QCOMPARE(at(image, 400, 99), background);
    QCOMPARE(at(image, 301, 101), background); // the corner of the rectangle is outside the circle
    QCOMPARE(at(image, 400, 200), fill ? red : background);

    // Exactly what the toolkit draws for that rectangle.
    QImage expected(800, 400, QImage::Format_ARGB32);
    expected.fill(background);
    {
        QPainter qp(&expected);
        qp.setPen(red);
        if (fill)
            qp.setBrush(red);
        qp.drawEllipse(QRect(QPoint(300, 100), QPoint(500, 300)));
        qp.setPen(black);
        qp.setBrush(Qt::NoBrush);
        qp.drawRect(0, 0, 799, 399);
    }
    QCOMPARE(image, expected);
}

// After a filled circle, an unfilled circle and an unfilled rectangle show their outlines only.
void TestCanvasPaint::filledCircleLeavesLaterShapesHollow()
{
    RenderList rl;
    rl.add(makeCircle(-1, 0, 0.25, true, red));              // 150..250 x 150..250
    rl.add(makeCircle(0, 0, 0.25, false, blue));             // 350..450 x 150..250
    rl.add(makeRectangle(0.75, 0.25, 1.25, -0.25, false, green)); // 550..650 x 150..250

    for (const QImage &image : {renderCanvas(rl, QSize(800, 400)),
                                PictureProbe::paintList(rl, QSize(800, 400), background)}) {
        QCOMPARE(at(image, 200, 200), red);
        QCOMPARE(at(image, 400, 200), background);
        QCOMPARE(at(image, 350, 200), blue);
        QCOMPARE(at(image, 400, 150), blue);
        QCOMPARE(at(image, 600, 200), background);
        QCOMPARE(at(image, 550, 200), green);
        QCOMPARE(at(image, 600, 150), green);
        QCOMPARE(colourBounds(image, blue), QRect(QPoint(350, 150), QPoint(451, 251)));
        QCOMPARE(colourBounds(image, green), QRect(QPoint(550, 150), QPoint(651, 251)));
        // Inside the outlines nothing but the background.
        QVERIFY(allOf(image, QRect(560, 160, 81, 81), background));
        QVERIFY(allOf(image, QRect(380, 180, 41, 41), background));
    }
}

// A filled rectangle covers exactly its two corners' rectangle in its own colour, with no pen
// outline, even when the pen last had another colour.
void TestCanvasPaint::filledRectangleHasNoOutline()
{
    RenderList rl;
    rl.add(makeLine(-1.9, -0.9, -1.8, -0.9, blue)); // leaves the pen blue
    rl.add(makeRectangle(-0.5, 0.5, 0.5, -0.5, true, red));
    const QImage image = renderCanvas(rl, QSize(800, 400));

    const QRect area(QPoint(300, 100), QPoint(500, 300));
    QCOMPARE(colourBounds(image, red), area);
    QVERIFY(allOf(image, area, red));
    QCOMPARE(countColour(image, blue, area.adjusted(-2, -2, 2, 2)), 0);
    QCOMPARE(at(image, 501, 200), background);
    QCOMPARE(at(image, 400, 301), background);
}

void TestCanvasPaint::unfilledRectangleLeavesItsInterior()
{
    RenderList rl;
    rl.add(makeRectangle(-1, 0.75, 1, -0.75, true, yellow)); // 200..600 x 50..350
    rl.add(makeRectangle(-0.5, 0.5, 0.5, -0.5, false, blue)); // outline 300..501 x 100..301
    const QImage image = renderCanvas(rl, QSize(800, 400));

    QCOMPARE(colourBounds(image, blue), QRect(QPoint(300, 100), QPoint(501, 301)));
    QVERIFY(allOf(image, QRect(QPoint(301, 101), QPoint(500, 300)), yellow));
    QVERIFY(allOf(image, QRect(300, 100, 202, 1), blue));
    QVERIFY(allOf(image, QRect(300, 100, 1, 202), blue));
}

void TestCanvasPaint::linesCoverTheirPixels()
{
    RenderList rl;
    rl.add(makeLine(-1, 0, 1, 0, red));       // row 200, columns 200..600
    rl.add(makeLine(1.5, 0.5, 1.5, -0.5, blue)); // column 700, rows 100..300
    rl.add(makeLine(-1.75, 0.75, -1.25, 0.25, green)); // (50, 50) to (150, 150)
    const QImage image = renderCanvas(rl, QSize(800, 400));

    QCOMPARE(colourBounds(image, red), QRect(QPoint(200, 200), QPoint(600, 200)));
    QCOMPARE(countColour(image, red), 401);
    QCOMPARE(colourBounds(image, blue), QRect(QPoint(700, 100), QPoint(700, 300)));
    QCOMPARE(countColour(image, blue), 201);
    QCOMPARE(colourBounds(image, green), QRect(QPoint(50, 50), QPoint(150, 150)));
    for (int i = 50; i <= 150; ++i)
        QCOMPARE(at(image, i, i), green);
    QCOMPARE(countColour(image, green), 101);
}

// An unfilled triangle paints as the three lines 1-2, 2-3 and 3-1 in its colour.
void TestCanvasPaint::unfilledTriangleIsThreeLines()
{
    const double x1 = -1, y1 = -0.5, x2 = 0.25, y2 = 0.75, x3 = 1.5, y3 = -0.25;
    RenderList triangle;
    triangle.add(makeTriangle(x1, y1, x2, y2, x3, y3, false, green));
    RenderList lines;
    lines.add(makeLine(x1, y1, x2, y2, green));
    lines.add(makeLine(x2, y2, x3, y3, green));
    lines.add(makeLine(x3, y3, x1, y1, green));

    const QImage image = renderCanvas(triangle, QSize(800, 400));
    QCOMPARE(image, renderCanvas(lines, QSize(800, 400)));
    QCOMPARE(at(image, 200, 300), green); // vertex 1
    QCOMPARE(at(image, 450, 50), green);  // vertex 2
    QCOMPARE(at(image, 700, 250), green); // vertex 3
    QCOMPARE(at(image, 450, 200), background); // inside stays as it was
    QCOMPARE(colourBounds(image, green), QRect(QPoint(200, 50), QPoint(700, 300)));
}

// A record with an unknown kind code draws nothing and the records after it are still drawn.
void TestCanvasPaint::unknownKindIsSkipped()
{
    RenderList known;
    known.add(makePoint(-0.5, 0, red));
    known.add(makeCircle(0.5, 0, 0.1, true, blue));

    RenderList withUnknown;
    withUnknown.add(makePoint(-0.5, 0, red));
    ShapeRecord strange = makeRectangle(-2, 1, 2, -1, true, green);
    strange.kind = 9;
    withUnknown.add(strange);
    ShapeRecord negative = makeLine(-2, 1, 2, -1, green);
    negative.kind = -1;
    withUnknown.add(negative);
    withUnknown.add(makeCircle(0.5, 0, 0.1, true, blue));

    const QImage image = renderCanvas(withUnknown, QSize(800, 400));
    QCOMPARE(countColour(image, green), 0);
    QCOMPARE(at(image, 300, 200), red);
    QCOMPARE(at(image, 500, 200), blue);
    QCOMPARE(image, renderCanvas(known, QSize(800, 400)));
}

void TestCanvasPaint::laterRecordsPaintOverEarlierOnes()
{
    RenderList rl;
    rl.add(makeRectangle(-0.5, 0.5, 0.5, -0.5, true, red));
    rl.add(makeRectangle(-0.25, 0.25, 0.25, -0.25, true, blue));
    rl.add(makePoint(0, 0, yellow));
    const QImage image = renderCanvas(rl, QSize(800, 400));
    QCOMPARE(at(image, 320, 200), red);
    QCOMPARE(at(image, 360, 200), blue);
    QCOMPARE(at(image, 400, 200), yellow);
}

// The border is drawn last, over shapes that reach the edge.
void TestCanvasPaint::borderCoversShapesAtTheEdge()
{
    RenderList rl;
    rl.add(makeRectangle(-3, 2, 3, -2, true, red)); // larger than the view
    const QImage image = renderCanvas(rl, QSize(800, 400));
    QVERIFY(allOf(image, QRect(0, 0, 800, 1), black));
    QVERIFY(allOf(image, QRect(0, 399, 800, 1), black));
    QVERIFY(allOf(image, QRect(0, 0, 1, 400), black));
    QVERIFY(allOf(image, QRect(799, 0, 1, 400), black));
    QVERIFY(allOf(image, QRect(1, 1, 798, 398), red));
}


void TestCanvasPaint::shapesReachingFarOffThePicture_data()
{
    QTest::addColumn<double>("far"); // world units from the middle to the shape's far ends
    QTest::addColumn<QString>("shape"); // line: through the middle row; rectangle: over everything;
                                        // circle: a small one far off, seen nowhere
    for (const double far : {1e6, 1e12, 1e300, std::numeric_limits<double>::max()})
        for (const char *shape : {"line", "rectangle", "circle"})
            QTest::newRow(qPrintable(QStringLiteral("%1 to %2").arg(QLatin1String(shape)).arg(far))) << far << shape;
}

// A shape whose ends lie far beyond any pixel column still covers what lies between them on the
// picture: its ends are held at a far pixel, not wrapped or turned to nonsense.
void TestCanvasPaint::shapesReachingFarOffThePicture()
{
    QFETCH(double, far);
    QFETCH(QString, shape);
    RenderList rl;
    if (shape == QLatin1String("line"))
        rl.add(makeLine(-far, 0, far, 0, red));
    else if (shape == QLatin1String("rectangle"))
        rl.add(makeRectangle(-far, far, far, -far, true, red));
    else
        rl.add(makeCircle(far, -far, 0.01, true, red));
    const QImage image = renderCanvas(rl, QSize(80, 40));

    // Inside the border: the middle row, every pixel, or none.
    if (shape == QLatin1String("circle"))
        QCOMPARE(countColour(image, red), 0);
    else
        QVERIFY(allOf(image, shape == QLatin1String("line") ? QRect(1, 20, 78, 1) : QRect(1, 1, 78, 38), red));
}

QTEST_MAIN(TestCanvasPaint)
#include "test_canvas_paint.moc"
