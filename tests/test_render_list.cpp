// The render list: positions, clearing, records as values, and what a paint pass sees.

#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"
#include "painting/PicturePainter.h"
#include "support/PictureProbe.h"

#include <QPaintEngine>
#include <QPainter>
#include <QtTest>

#include <functional>
#include <thread>

// Registers ShapeRecord as a Qt metatype so that factoriesKeepFieldOrder_data can declare a column
// of it and QFETCH can read it back.
Q_DECLARE_METATYPE(ShapeRecord)

namespace {

// A paint device that draws, through a real QPainter, onto a backing image and calls `onDraw` with
// the colour of each drawing call (the pen's, or the brush's when there is no pen) before drawing.
// It lets a test act in the middle of a paint pass.
class WatchedImage : public QPaintDevice {
public:
    // The backing image starts white, so any pixel the pass never touches still reads as white
    // afterwards.
    WatchedImage(QSize size, std::function<void(const QColor &)> hook)
        : image(size, QImage::Format_ARGB32), engine(this), onDraw(std::move(hook))
    {
        image.fill(Qt::white);
    }

    // paintEngine() is const but must hand out a mutable engine, hence the const_cast; the engine
    // lives as long as the device does.
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine); }

    QImage image;

protected:
    // Each size and resolution query is answered from the backing image, so a QPainter on this
    // device maps coordinates exactly as it would on the image itself.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return image.width();
        case PdmHeight: return image.height();
        case PdmWidthMM: return image.widthMM();
        case PdmHeightMM: return image.heightMM();
        case PdmNumColors: return image.colorCount();
        case PdmDepth: return image.depth();
        case PdmDpiX: return image.logicalDpiX();
        case PdmDpiY: return image.logicalDpiY();
        case PdmPhysicalDpiX: return image.physicalDpiX();
        case PdmPhysicalDpiY: return image.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(WatchedImage *owner) : QPaintEngine(QPaintEngine::AllFeatures), device(owner) {}

        // The device argument is ignored: a QPainter begun on WatchedImage ends up beginning the
        // inner painter on the backing image, and end() finishes it the same way.
        bool begin(QPaintDevice *) override { return painter.begin(&device->image); }
        bool end() override { return painter.end(); }
        Type type() const override { return QPaintEngine::User; }

        // Copies only the parts of the outer painter's state flagged as changed onto the inner
        // painter, so later draws use the same pen, brush, transform, hints, composition and
        // opacity.
        void updateState(const QPaintEngineState &state) override
        {
            const auto flags = state.state();
            if (flags & DirtyPen)
                painter.setPen(state.pen());
            if (flags & DirtyBrush)
                painter.setBrush(state.brush());
            if (flags & DirtyBrushOrigin)
                painter.setBrushOrigin(state.brushOrigin());
            if (flags & DirtyTransform)
                painter.setTransform(state.transform());
            if (flags & DirtyHints)
                painter.setRenderHints(state.renderHints());
            if (flags & DirtyCompositionMode)
                painter.setCompositionMode(state.compositionMode());
            if (flags & DirtyOpacity)
                painter.setOpacity(state.opacity());
        }

        void drawRects(const QRect *rects, int count) override { watch(); painter.drawRects(rects, count); }
        void drawRects(const QRectF *rects, int count) override { watch(); painter.drawRects(rects, count); }
        void drawLines(const QLine *lines, int count) override { watch(); painter.drawLines(lines, count); }
        void drawLines(const QLineF *lines, int count) override { watch(); painter.drawLines(lines, count); }
        void drawEllipse(const QRect &r) override { watch(); painter.drawEllipse(r); }
        void drawEllipse(const QRectF &r) override { watch(); painter.drawEllipse(r); }
        void drawPoints(const QPoint *points, int count) override { watch(); painter.drawPoints(points, count); }
        void drawPoints(const QPointF *points, int count) override { watch(); painter.drawPoints(points, count); }
        void drawPath(const QPainterPath &path) override { watch(); painter.drawPath(path); }
        // PolylineMode draws an open line; WindingMode maps to Qt::WindingFill, and every other
        // mode, including ConvexMode, falls through to Qt::OddEvenFill.
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
        {
            watch();
            if (mode == PolylineMode)
                painter.drawPolyline(points, count);
            else
                painter.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
        // Pixmap draws go straight to the image without calling watch(), so they never reach
        // onDraw.
        void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
        {
            painter.drawPixmap(r, pm, sr);
        }

    private:
        // Runs before the matching inner draw, so the hook acts while that shape's pixels are not
        // yet on the image. A visible pen wins over the brush; with no pen, only a solid brush is
        // reported, and any other brush reports nothing.
        void watch()
        {
            if (painter.pen().style() != Qt::NoPen)
                device->onDraw(painter.pen().color());
            else if (painter.brush().style() == Qt::SolidPattern)
                device->onDraw(painter.brush().color());
        }

        WatchedImage *device;
        QPainter painter;
    };

    Engine engine;
    std::function<void(const QColor &)> onDraw;
};

// Used by getOutsideTheListGivesNoRecord with x set to the record's index, so geometry[0] tells
// which position a record came from.
ShapeRecord pointAt(double x, double y, const QColor &col)
{
    return makePoint(x, y, col);
}

} // namespace

class TestRenderList : public QObject {
    Q_OBJECT

private slots:
    void getOutsideTheListGivesNoRecord_data();
    void getOutsideTheListGivesNoRecord();
    void clearEmptiesAndAppendsStartAgainAtZero();
    void recordsAreKeptInAppendOrder();
    void recordOwnsItsColour();
    void factoriesKeepFieldOrder_data();
    void factoriesKeepFieldOrder();
    void rectangleCornersStayInTheOrderGiven();
    void paintPassSeesOnlyRecordsAppendedBeforeItBegan();
};

// found is true only for positions 0 to length-1; the rows cover an empty list, a negative index,
// the length itself and a far overshoot.
void TestRenderList::getOutsideTheListGivesNoRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("found");

    QTest::newRow("empty, 0") << 0 << 0 << false;
    QTest::newRow("empty, -1") << 0 << -1 << false;
    QTest::newRow("three, -1") << 3 << -1 << false;
    QTest::newRow("three, first") << 3 << 0 << true;
    QTest::newRow("three, last") << 3 << 2 << true;
    QTest::newRow("three, length") << 3 << 3 << false;
    QTest::newRow("three, far beyond") << 3 << 1000 << false;
}

void TestRenderList::getOutsideTheListGivesNoRecord()
{
    QFETCH(int, records);
    QFETCH(int, position);
    QFETCH(bool, found);

    RenderList rl;
    for (int i = 0; i < records; ++i)
        rl.add(pointAt(i, 0, Qt::red));
    const RenderList::View picture = rl.view();
    QCOMPARE(picture.length(), records);
    // A point was added at x = i, so a hit at position 2 of three records must carry geometry[0]
    // == 2.0.
    const ShapeRecord *record = picture.get(position);
    QCOMPARE(record != nullptr, found);
    if (found)
        QCOMPARE(record->geometry[0], double(position));
}

void TestRenderList::clearEmptiesAndAppendsStartAgainAtZero()
{
    RenderList rl;
    rl.clear(); // clearing an empty list is harmless
    QCOMPARE(rl.view().length(), 0);

    // Two records are added before clear so that the next add can show it lands at position 0
    // rather than 2.
    rl.add(pointAt(0.1, 0.1, Qt::red));
    rl.add(pointAt(0.2, 0.2, Qt::red));
    rl.clear();
    {
        const RenderList::View records = rl.view();
        QCOMPARE(records.length(), 0);
        QVERIFY(!records.get(0));
    }

    // After the clear this single record must be the one at position 0, with nothing at position
    // 1.
    rl.add(makeLine(0.5, 0.6, 0.7, 0.8, Qt::blue));
    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), 1);
    QVERIFY(records.get(0));
    QCOMPARE(records.get(0)->kind, int(Line));
    QCOMPARE(records.get(0)->geometry[0], 0.5);
    QVERIFY(!records.get(1));
}

void TestRenderList::recordsAreKeptInAppendOrder()
{
    RenderList rl;
    rl.add(pointAt(0, 0, Qt::red));
    rl.add(makeCircle(0, 0, 0.5, true, Qt::green));
    rl.add(makeTriangle(0, 0, 1, 0, 0, 1, false, Qt::blue));
    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), 3);
    QCOMPARE(records.get(0)->kind, int(Point));
    QCOMPARE(records.get(1)->kind, int(Circle));
    QCOMPARE(records.get(2)->kind, int(Triangle));
}

// The same QColor object is changed between two adds; each record must keep the colour it had when
// it was added.
void TestRenderList::recordOwnsItsColour()
{
    RenderList rl;
    QColor colour(10, 20, 30, 200);
    rl.add(makeCircle(0, 0, 0.1, false, colour));
    colour.setAlpha(40); // as an algorithm does between two records
    colour.setRed(250);
    rl.add(makeCircle(0, 0, 0.2, false, colour));

    const RenderList::View records = rl.view();
    // Unchanged by the later setAlpha and setRed calls, so the first record did not share the
    // caller's QColor.
    QCOMPARE(records.get(0)->colour(), QColor(10, 20, 30, 200));
    QCOMPARE(records.get(1)->colour(), QColor(250, 20, 30, 40));
}

void TestRenderList::factoriesKeepFieldOrder_data()
{
    QTest::addColumn<ShapeRecord>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVector<double>>("geometry");
    QTest::addColumn<bool>("fill");

    const QColor c(1, 2, 3);
    // Each expected geometry lists the numbers in the order they were passed to the factory; the
    // fill column is false for point and line, whose factories take no fill argument.
    QTest::newRow("point") << makePoint(0.1, -0.2, c) << int(Point) << QVector<double>{0.1, -0.2}
                           << false;
    QTest::newRow("line") << makeLine(0.1, 0.2, 0.3, 0.4, c) << int(Line)
                          << QVector<double>{0.1, 0.2, 0.3, 0.4} << false;
    QTest::newRow("circle filled") << makeCircle(0.5, -0.5, 0.25, true, c) << int(Circle)
                                   << QVector<double>{0.5, -0.5, 0.25} << true;
    QTest::newRow("circle outline") << makeCircle(0.5, -0.5, 0.25, false, c) << int(Circle)
                                    << QVector<double>{0.5, -0.5, 0.25} << false;
    QTest::newRow("rectangle") << makeRectangle(-0.1, 0.2, 0.3, -0.4, true, c) << int(Rectangle)
                               << QVector<double>{-0.1, 0.2, 0.3, -0.4} << true;
    QTest::newRow("triangle") << makeTriangle(1, 2, 3, 4, 5, 6, false, c) << int(Triangle)
                              << QVector<double>{1, 2, 3, 4, 5, 6} << false;
}

void TestRenderList::factoriesKeepFieldOrder()
{
    QFETCH(ShapeRecord, record);
    QFETCH(int, kind);
    QFETCH(QVector<double>, geometry);
    QFETCH(bool, fill);

    QCOMPARE(record.kind, kind);
    // The per-kind geometry size must match the expected count, e.g. 2 for a point and 6 for a
    // triangle, so no field is left unchecked.
    QCOMPARE(ShapeRecord::geometrySize(kind), geometry.size());
    for (int i = 0; i < geometry.size(); ++i)
        QCOMPARE(record.geometry[size_t(i)], geometry[i]);
    QCOMPARE(record.colour(), QColor(1, 2, 3));
    // Fill is compared only for kinds whose factory takes a fill flag.
    if (kind != Point && kind != Line)
        QCOMPARE(record.fill, fill);
}

// Neither rectangle has its corners in sorted order: a has its second y below its first, and b has
// its second x left of its first. The stored geometry must keep them exactly as passed.
void TestRenderList::rectangleCornersStayInTheOrderGiven()
{
    const ShapeRecord a = makeRectangle(0.1, 0.2, 0.3, 0.1, false, Qt::red);
    const ShapeRecord b = makeRectangle(0.3, 0.1, 0.1, 0.2, false, Qt::red);
    QCOMPARE(a.geometry[0], 0.1);
    QCOMPARE(a.geometry[1], 0.2);
    QCOMPARE(a.geometry[2], 0.3);
    QCOMPARE(a.geometry[3], 0.1);
    QCOMPARE(b.geometry[0], 0.3);
    QCOMPARE(b.geometry[1], 0.1);
    QCOMPARE(b.geometry[2], 0.1);
    QCOMPARE(b.geometry[3], 0.2);

    // The order survives the list as well.
    RenderList rl;
    rl.add(a);
    rl.add(b);
    const RenderList::View records = rl.view();
    QCOMPARE(records.get(0)->geometry[0], 0.1);
    QCOMPARE(records.get(1)->geometry[0], 0.3);
}

// While the pass draws its first record, another thread appends. The append must not wait for the
// pass, and the pass must paint exactly the two records it found; the next pass shows the third.
void TestRenderList::paintPassSeesOnlyRecordsAppendedBeforeItBegan()
{
    const QColor first(200, 0, 0), second(0, 0, 200), late(0, 160, 0);
    const QSize size(800, 400);
    RenderList rl;
    // These bounds, together with 350..450 by 150..250 for the late square, fit 200 pixels per
    // unit about the centre (400, 200) with y upwards: x = -1.5 gives 400 - 300 = 100.
    rl.add(makeRectangle(-1.5, 0.5, -0.5, -0.5, true, first));  // pixels 100..300 x 100..300
    rl.add(makeRectangle(0.5, 0.5, 1.5, -0.5, true, second));   // pixels 500..700 x 100..300
    const ShapeRecord lateRecord = makeRectangle(-0.25, 0.25, 0.25, -0.25, true, late);

    // Ensures the append happens once, even if several drawing calls carry the first colour.
    bool appended = false;
    const auto duringPass = [&](const QColor &colour) {
        if (colour == first && !appended) {
            // Would never return if the pass held the lock while drawing.
            std::thread([&rl, &lateRecord] { rl.add(lateRecord); }).join();
            appended = true;
        }
    };

    WatchedImage device(size, duringPass);
    {
        // The scope ends qp before the image is read, which ends the inner painter on the backing
        // image through Engine::end.
        QPainter qp(&device);
        PicturePainter painter(size.width(), size.height());
        painter.paint(qp, rl, Qt::white);
    }

    // Proves the hook ran, so the third record really was added while the pass was drawing.
    QVERIFY(appended);
    const QImage &during = device.image;
    QCOMPARE(PictureProbe::colourBounds(during, first), QRect(QPoint(100, 100), QPoint(300, 300)));
    QCOMPARE(PictureProbe::colourBounds(during, second), QRect(QPoint(500, 100), QPoint(700, 300)));
    // No late pixel at all: the pass drew only the records present when it began.
    QCOMPARE(PictureProbe::countColour(during, late), 0);
    // The image centre lies between the two rectangles and inside where the late square would go,
    // so it must still be the white background.
    QCOMPARE(PictureProbe::at(during, 400, 200), QColor(Qt::white));

    {
        // Although the pass skipped it, the append itself went through: the list now holds three
        // records, the late one last.
        const RenderList::View records = rl.view();
        QCOMPARE(records.length(), 3);
        QCOMPARE(records.get(2)->colour(), late);
    }
    // The next pass shows the late record on top.
    const QImage after = PictureProbe::paintList(rl, size);
    // A fresh pass paints in list order, so the late square sits on top of anything under it.
    QCOMPARE(PictureProbe::colourBounds(after, late), QRect(QPoint(350, 150), QPoint(450, 250)));
}

QTEST_MAIN(TestRenderList)
#include "test_render_list.moc"
