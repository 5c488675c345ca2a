// The canvas's on-screen image against a full pass: however the picture grew and the view changed
// on the way, the settled image is a full pass of the same list at the same view, pixel for pixel.
// And a reader in the middle of a large list never holds up an append or a clear.

#include "brush/ShapeFactories.h"
#include "painting/BandedPass.h"
#include "painting/PicturePainter.h"
#include "support/BrushEasel.h"
#include "window/PictureCanvas.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

Q_DECLARE_METATYPE(std::vector<ShapeRecord>)

namespace {

// What happens to the canvas between two growth steps.
enum class Change { Grow, Zoom, Pan, Clear, Background, Resize, ZoomThenResize };

const QSize startSize(320, 240);

// A full pass of the canvas's list at the canvas's view, into an image like the canvas's own.
QImage fullPass(const PictureCanvas &canvas, const RenderList &rl)
{
    QImage image(canvas.size(), canvas.picture().format());
    image.fill(Qt::transparent);
    QPainter qp(&image);
    PicturePainter painter(canvas.width(), canvas.height(), canvas.zoomFactor, canvas.center);
    painter.paint(qp, rl, canvas.backgroundColor);
    return image;
}

std::vector<ShapeRecord> everyKind()
{
    const QColor translucent(20, 120, 220, 90);
    return {
        makePoint(0.1, 0.1, Qt::red),
        makeLine(-2, -1, 2, 1, Qt::blue), // through the corners, under the border
        makeCircle(0, 0, 0.5, true, Qt::green),
        makeCircle(0.3, 0.3, 0.4, false, Qt::darkMagenta),
        makeRectangle(-1.4, 1.2, -0.2, -1.2, true, translucent), // over the border
        makeRectangle(0.2, 0.1, 0.9, -0.6, false, Qt::black),
        makeTriangle(-0.9, -0.8, 0.7, -0.2, 0.1, 0.9, true, translucent),
        makeTriangle(-0.5, 0.5, 0.5, 0.5, 0, -0.5, false, Qt::darkYellow),
        ShapeRecord{7, {0, 0, 1, 1, 0, 0}, true, Qt::red}, // an unknown kind draws nothing
        makeTriangle(0.2, -0.2, 0.2, 0.4, 0.2, 0.1, true, Qt::cyan), // collapsed to a column
    };
}

// What one algorithm paints from a made-up run of `chunks` chunks.
std::vector<ShapeRecord> algorithmOutput(int number, int chunks)
{
    BrushEasel easel;
    easel.select(number);
    easel.startRun();
    for (int c = 0; c < chunks; ++c) {
        const double f = 40 + (c * 131) % 3000;
        easel.brush.draw({f, f * 1.5}, c, double((c * 7919) % 200000));
    }
    return easel.records();
}

std::vector<ShapeRecord> repeated(const std::vector<ShapeRecord> &records, int times)
{
    std::vector<ShapeRecord> out;
    for (int t = 0; t < times; ++t)
        out.insert(out.end(), records.begin(), records.end());
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Change>)

class TestCanvasSettled : public QObject {
    Q_OBJECT

private slots:
    void settledImageIsAFullPass_data();
    void settledImageIsAFullPass();
    void childCanvasSettlesToo();
    void bandedPassIsAFullPass_data();
    void bandedPassIsAFullPass();
    void cancelledBandedPassStops();
    void readerMidListNeverHoldsUpAppendsOrClears();
};

void TestCanvasSettled::settledImageIsAFullPass_data()
{
    QTest::addColumn<std::vector<ShapeRecord>>("records");
    QTest::addColumn<QVector<Change>>("changes");
    QTest::addColumn<int>("threads"); // of the canvas's full redraws

    using C = Change;
    // One thread paints the bands one after the other; two as on this machine's cores; five cut the
    // picture into bands of uneven heights.
    for (const int threads : {1, 2, 5}) {
        const auto row = [threads](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2 threads").arg(QLatin1String(name)).arg(threads)));
        };
        *row("each kind, one record a step")
            << everyKind() << QVector<Change>(int(everyKind().size()), C::Grow) << threads;
        *row("each kind, zoomed and panned while growing")
            << repeated(everyKind(), 3) << QVector<Change>{C::Grow, C::Zoom, C::Grow, C::Pan, C::Grow, C::Grow}
            << threads;
        *row("spirograph") << algorithmOutput(5, 300)
                           << QVector<Change>{C::Grow, C::Grow, C::Zoom, C::Grow, C::Background, C::Grow} << threads;
        *row("colorful void, cleared and grown again")
            << algorithmOutput(6, 60) << QVector<Change>{C::Grow, C::Clear, C::Grow, C::Pan, C::Grow} << threads;
        *row("illuminate snake, resized")
            << algorithmOutput(8, 400) << QVector<Change>{C::Grow, C::Resize, C::Grow, C::Zoom, C::Grow} << threads;
        *row("triangle stacker, resized during a redraw")
            << algorithmOutput(9, 300) << QVector<Change>{C::Grow, C::Grow, C::ZoomThenResize, C::Grow, C::Grow}
            << threads;
        *row("sporadic squares, every change")
            << algorithmOutput(12, 500)
            << QVector<Change>{C::Grow, C::Zoom, C::Pan, C::Grow, C::Background, C::Clear, C::Grow, C::ZoomThenResize}
            << threads;
    }
}

// After every change the picture grows by a random step; once settled, the image must equal a
// full pass exactly.
void TestCanvasSettled::settledImageIsAFullPass()
{
    QFETCH(std::vector<ShapeRecord>, records);
    QFETCH(QVector<Change>, changes);
    QFETCH(int, threads);

    RenderList rl;
    PictureCanvas canvas(nullptr, rl);
    canvas.redrawThreads = threads;
    canvas.resize(startSize);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    QRandomGenerator random(7);
    size_t next = 0;
    const auto grow = [&] {
        const size_t step = 1 + random.bounded(quint32(std::max<size_t>(1, records.size() / 3)));
        for (const size_t end = std::min(records.size(), next + step); next < end; ++next)
            rl.add(records[next]);
        canvas.update(); // as the worker asks after each chunk
    };

    for (const Change change : changes) {
        switch (change) {
        case Change::Grow: grow(); break;
        case Change::Zoom: canvas.zoomFactor *= 1.7; canvas.repaint(); break;
        case Change::Pan: canvas.center += QPointF(0.13, -0.21); canvas.repaint(); break;
        case Change::Clear: rl.clear(); canvas.update(); break;
        case Change::Background: canvas.backgroundColor = QColor(250, 240, 200); canvas.update(); break;
        case Change::Resize: canvas.resize(canvas.size() + QSize(37, -19)); break;
        case Change::ZoomThenResize:
            canvas.zoomFactor *= 1.3;
            canvas.repaint(); // starts a redraw that the resize overtakes
            canvas.resize(canvas.size() + QSize(-23, 41));
            break;
        }
        grow();
        QTRY_VERIFY(canvas.settled());
        QCOMPARE(canvas.picture(), fullPass(canvas, rl));
    }
}

// Inside a window, as the main window holds it, the canvas paints through the window's backing
// store at an offset; its image is still a full pass of its own size.
void TestCanvasSettled::childCanvasSettlesToo()
{
    RenderList rl;
    QWidget window;
    window.resize(400, 300);
    PictureCanvas canvas(&window, rl);
    canvas.setGeometry(30, 20, 250, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const ShapeRecord &record : everyKind())
        rl.add(record);
    canvas.update();
    QTRY_VERIFY(canvas.settled());
    QCOMPARE(canvas.picture(), fullPass(canvas, rl));
}

void TestCanvasSettled::bandedPassIsAFullPass_data()
{
    QTest::addColumn<std::vector<ShapeRecord>>("records");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("threads");

    // Shapes that cross band edges, lie on them, and lie wholly inside one band.
    QTest::newRow("each kind, two threads") << repeated(everyKind(), 2) << QSize(201, 151) << 1.0 << 2;
    QTest::newRow("each kind, zoomed in, seven threads") << everyKind() << QSize(200, 97) << 3.1 << 7;
    QTest::newRow("a band a row") << everyKind() << QSize(60, 9) << 1.0 << 3;
    QTest::newRow("more threads than rows") << everyKind() << QSize(60, 5) << 1.0 << 64;
    QTest::newRow("no threads asked: one") << everyKind() << QSize(60, 40) << 1.0 << 0;
    QTest::newRow("vortex, three threads") << algorithmOutput(7, 300) << QSize(320, 241) << 1.0 << 3;
    QTest::newRow("triangle stacker, four threads") << algorithmOutput(9, 200) << QSize(333, 250) << 1.5 << 4;
    QTest::newRow("illuminate snake, two threads") << algorithmOutput(8, 400) << QSize(400, 300) << 2.0 << 2;
}

// A banded pass straight into an image: the same pixels as one painter over the whole image.
void TestCanvasSettled::bandedPassIsAFullPass()
{
    QFETCH(std::vector<ShapeRecord>, records);
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(int, threads);

    RenderList rl;
    for (const ShapeRecord &record : records)
        rl.add(record);
    PicturePainter painter(size.width(), size.height(), zoom, QPointF(0.05, -0.1));
    const QColor background(240, 230, 255);

    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter qp(&whole);
        painter.paint(qp, rl.view(), background);
    }
    QImage banded(size, QImage::Format_ARGB32_Premultiplied);
    banded.fill(Qt::transparent);
    const std::atomic<bool> cancelled{false};
    QVERIFY(paintInBands(banded, painter, rl.view(), background, threads, cancelled));
    QCOMPARE(banded, whole);
}

// A pass cancelled before it starts paints no record (the green disc, second in the list) and says so.
void TestCanvasSettled::cancelledBandedPassStops()
{
    RenderList rl;
    for (const ShapeRecord &record : everyKind())
        rl.add(record);
    const PicturePainter painter(100, 80);
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::atomic<bool> cancelled{true};
    QVERIFY(!paintInBands(image, painter, rl.view(), Qt::white, 3, cancelled));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) != QColor(Qt::green), "the green disc was painted");
}

// A reader stops in the middle of a million records; an append and a clear must complete while it
// waits there, and the records it still reads afterwards must be the ones its view was taken with.
void TestCanvasSettled::readerMidListNeverHoldsUpAppendsOrClears()
{
    constexpr int records = 1'000'000;
    constexpr int stopAt = records / 2;
    RenderList rl;
    for (int i = 0; i < records; ++i)
        rl.add(makePoint(i, 0, Qt::red));

    std::promise<void> midRead;
    std::promise<void> goOn;
    std::shared_future<void> goOnSignal = goOn.get_future().share();
    int wrong = -1;
    std::thread reader([&rl, &midRead, goOnSignal, &wrong] {
        const RenderList::View view = rl.view();
        int mismatches = 0;
        for (int i = 0; i < view.length(); ++i) {
            if (i == stopAt) {
                midRead.set_value();
                goOnSignal.wait();
            }
            mismatches += view.get(i)->geometry[0] != i;
        }
        wrong = view.length() == records ? mismatches : -1;
    });

    midRead.get_future().wait();
    auto writer = std::async(std::launch::async, [&rl] {
        rl.add(makePoint(-1, 0, Qt::blue));
        rl.clear();
        rl.add(makePoint(-2, 0, Qt::blue));
    });
    const bool writerDone = writer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    goOn.set_value();
    reader.join();
    writer.wait();

    QVERIFY2(writerDone, "an append or a clear waited for a reader");
    QCOMPARE(wrong, 0);
    const RenderList::View after = rl.view();
    QCOMPARE(after.length(), 1);
    QCOMPARE(after.get(0)->geometry[0], -2.0);
}

QTEST_MAIN(TestCanvasSettled)
#include "test_canvas_settled_threaded.moc"
