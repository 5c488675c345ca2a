// Where a shape came from: the run table beside the render list, the stamps on the records, the hit
// test that finds the shape a user sees at a pixel, and the texts that tell it.

#include "runs/ChunkDrawing.h"
#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"
#include "model/ShapeOrigin.h"
#include "output/PictureExport.h"
#include "painting/PicturePainter.h"
#include "painting/ShapeHitTest.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

Q_DECLARE_METATYPE(ShapeRecord)

namespace {

RunSource sourceNamed(const QString &path, int chunkSize)
{
    RunSource source;
    source.path = path;
    source.chunkSize = chunkSize;
    source.sampleRate = 44100;
    return source;
}

ShapeRecord square(double x, double y, double half, const QColor &col)
{
    return makeRectangle(x - half, y + half, x + half, y - half, true, col);
}

// The origin's path and chunk, or "none".
QString originOf(const RenderList &rl, const ShapeRecord &record)
{
    const std::optional<ShapeOrigin> origin = rl.origin(record);
    return origin ? QStringLiteral("%1#%2").arg(origin->run.path).arg(origin->chunk) : QStringLiteral("none");
}

// Records of every kind the hit test must agree with the painter on, in opaque colours all
// different, scattered over [-1.2, 1.2]^2 by a fixed seed.
std::vector<ShapeRecord> scatteredAreas(int count)
{
    QRandomGenerator random(20261217);
    const auto coordinate = [&] { return random.bounded(2.4) - 1.2; };
    std::vector<ShapeRecord> records;
    for (int i = 0; i < count; ++i) {
        const QColor col(i * 37 % 256, i * 91 % 256, 40 + i % 200);
        const double x = coordinate();
        const double y = coordinate();
        const double size = 0.02 + random.bounded(0.3);
        switch (i % 4) {
        case 0: records.push_back(makeCircle(x, y, size, true, col)); break;
        case 1: records.push_back(makeRectangle(x, y, x + size, y - size * 0.7, true, col)); break;
        case 2:
            records.push_back(makeTriangle(x, y, coordinate(), coordinate(), x + size, y - size, true, col));
            break;
        default: records.push_back(makePoint(x, y, col)); break;
        }
    }
    return records;
}

} // namespace

class ShapeOriginTest : public QObject {
    Q_OBJECT
private slots:
    void recordsAreStampedWithRunAndChunk();
    void clearKeepsOnlyTheRunStillDrawing();
    void stampsNameRunAndChunk();
    void stampsRunOutIntoNoOrigin();
    void brushRunEntersItsSource();
    void hitTestAgreesWithThePaintedPixels_data();
    void hitTestAgreesWithThePaintedPixels();
    void strokesReachTwoPixels_data();
    void strokesReachTwoPixels();
    void topmostVisibleRecordWins();
    void clockTimes_data();
    void clockTimes();
    void boxTellsEveryFact();
    void svgElementsTellTheirChunk();
};

// Records appended outside a run have no origin; inside one they carry the run and the chunk begun
// last, and the run table gives back that chunk's numbers.
void ShapeOriginTest::recordsAreStampedWithRunAndChunk()
{
    RenderList rl;
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.beginRun(sourceNamed(QStringLiteral("a.wav"), 1024));
    rl.beginChunk(0, {{440.0, 880.0}, 12.5});
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.beginChunk(3, {{1000.0}, 7});
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.beginRun(sourceNamed(QString(), 16384));
    rl.beginChunk(1, {{0, 0}, 0});
    rl.add(square(0, 0, 0.1, Qt::red));

    const RenderList::View records = rl.view();
    QStringList origins;
    for (int i = 0; i < records.length(); ++i)
        origins << originOf(rl, *records.get(i));
    QCOMPARE(origins, QStringList({"none", "a.wav#0", "a.wav#3", "a.wav#3", "#1"}));
    QCOMPARE(rl.stampOf(*records.get(0)).chunk, -1);
    QCOMPARE(rl.stampOf(*records.get(0)).run, -1);

    const std::optional<ShapeOrigin> third = rl.origin(*records.get(2));
    QVERIFY(third);
    QCOMPARE(third->facts.frequencies, std::vector<double>{1000.0});
    QCOMPARE(third->facts.level, 7.0);
    QCOMPARE(third->run.chunkSize, 1024);
    QCOMPARE(third->firstFrame(), qint64(3 * 1024));
    QCOMPARE(rl.origin(*records.get(1))->facts.frequencies, (std::vector<double>{440.0, 880.0}));
    QCOMPARE(rl.origin(*records.get(4))->sourceName(), QStringLiteral("Recording"));
}

// Clear Image forgets every run but the last one begun, whose worker may still draw: its later
// records keep their origin, and a run begun after the clear never takes an earlier run's number.
void ShapeOriginTest::clearKeepsOnlyTheRunStillDrawing()
{
    RenderList rl;
    rl.beginRun(sourceNamed(QStringLiteral("first.wav"), 1024));
    rl.beginChunk(0, {{100}, 1});
    rl.add(square(0, 0, 0.1, Qt::red));
    const ShapeRecord oldRecord = *rl.view().get(0);
    rl.beginRun(sourceNamed(QStringLiteral("second.wav"), 1024));
    rl.beginChunk(5, {{200}, 2});
    rl.add(square(0, 0, 0.1, Qt::red));
    const ShapeRecord beforeClear = *rl.view().get(1);

    rl.clear();
    QCOMPARE(rl.view().length(), 0);
    QVERIFY(!rl.origin(oldRecord));
    rl.add(square(0, 0, 0.1, Qt::red));
    QCOMPARE(originOf(rl, *rl.view().get(0)), QStringLiteral("second.wav#5"));
    QCOMPARE(originOf(rl, beforeClear), QStringLiteral("second.wav#5"));

    rl.clear();
    rl.beginRun(sourceNamed(QStringLiteral("third.wav"), 1024));
    rl.beginChunk(0, {{300}, 3});
    rl.add(square(0, 0, 0.1, Qt::red));
    const ShapeRecord third = *rl.view().get(0);
    QVERIFY(third.stamp != oldRecord.stamp && third.stamp != beforeClear.stamp);
    QVERIFY(!rl.origin(beforeClear));
    QCOMPARE(originOf(rl, third), QStringLiteral("third.wav#0"));
}

// A run through the brush's chunk sink enters its source with the algorithm's number and name, and
// each record carries the chunk that drew it with that chunk's entry and level.
// A record holds only a small stamp; the list turns it back into the run and chunk. A chunk begun
// again keeps its stamp, every other moment gets a new one, and a cleared run's stamps name nothing.
void ShapeOriginTest::stampsNameRunAndChunk()
{
    RenderList rl;
    const auto draw = [&rl] { rl.add(square(0, 0, 0.1, Qt::red)); };
    draw();
    rl.beginChunk(2, {{50}, 1}); // a chunk outside any run
    draw();
    rl.beginRun(sourceNamed(QStringLiteral("a.wav"), 1024));
    draw();
    rl.beginChunk(0, {{100}, 1});
    draw();
    rl.beginChunk(0, {{100}, 1});
    draw();
    rl.beginChunk(1, {{200}, 1});
    draw();
    rl.beginRun(sourceNamed(QStringLiteral("b.wav"), 1024));
    rl.beginChunk(0, {{300}, 1});
    draw();

    struct Expected {
        int run;
        int chunk;
    };
    const std::vector<Expected> expected{{-1, -1}, {-1, 2}, {0, -1}, {0, 0}, {0, 0}, {0, 1}, {1, 0}};
    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), int(expected.size()));
    for (int i = 0; i < records.length(); ++i) {
        const RenderList::Stamp stamp = rl.stampOf(*records.get(i));
        QVERIFY2(stamp.run == expected[size_t(i)].run && stamp.chunk == expected[size_t(i)].chunk,
                 qPrintable(QStringLiteral("record %1: run %2, chunk %3").arg(i).arg(stamp.run).arg(stamp.chunk)));
        for (int j = 0; j < i; ++j) {
            const bool sameMoment = (i == 4 && j == 3);
            QCOMPARE(records.get(i)->stamp == records.get(j)->stamp, sameMoment);
        }
    }

    const ShapeRecord ofA = *records.get(5);
    const ShapeRecord ofB = *records.get(6);
    rl.clear();
    QCOMPARE(rl.stampOf(ofA).run, -1);
    QCOMPARE(rl.stampOf(ofA).chunk, -1);
    QCOMPARE(rl.stampOf(ofB).run, 1); // b.wav may still be drawing
    QCOMPARE(rl.stampOf(ofB).chunk, 0);
}

// After the last stamp a record holds, the records to come read as drawn outside any run rather
// than as another run's.
void ShapeOriginTest::stampsRunOutIntoNoOrigin()
{
    RenderList rl;
    // Runs begun on an empty list leave no stamps behind, only use them up.
    for (int i = 0; i < (1 << 24) - 3; ++i)
        rl.beginRun(sourceNamed(QStringLiteral("early.wav"), 1024));
    rl.beginRun(sourceNamed(QStringLiteral("last.wav"), 1024));
    rl.beginChunk(4, {{100}, 1}); // the last stamp
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.beginChunk(5, {{100}, 1});
    rl.add(square(0, 0, 0.1, Qt::red));

    const RenderList::View records = rl.view();
    QCOMPARE(originOf(rl, *records.get(0)), QStringLiteral("last.wav#4"));
    QCOMPARE(records.get(0)->stamp, (1u << 24) - 1);
    QCOMPARE(originOf(rl, *records.get(1)), QStringLiteral("none"));
    QCOMPARE(rl.stampOf(*records.get(1)).run, -1);
}

void ShapeOriginTest::brushRunEntersItsSource()
{
    RenderList rl;
    PaintBrush brush(rl);
    auto entries = std::make_shared<FrequencyList>(FrequencyList{{100, 200}, {300, 400}, {500, 600}});
    const ChunkSink sink = drawingWith(brush, 1, sourceNamed(QStringLiteral("/music/song.wav"), 4096));
    sink.begin(entries);
    for (int i = 0; i < 3; ++i)
        sink.draw((*entries)[size_t(i)], i, 10.0 * i);

    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), 3); // Frequency Dots: one dot a chunk
    for (int i = 0; i < 3; ++i) {
        const std::optional<ShapeOrigin> origin = rl.origin(*records.get(i));
        QVERIFY(origin);
        QCOMPARE(origin->chunk, i);
        QCOMPARE(origin->facts.frequencies, (*entries)[size_t(i)]);
        QCOMPARE(origin->facts.level, 10.0 * i);
        QCOMPARE(origin->run.algorithm, 1);
        QCOMPARE(origin->run.algorithmName, QStringLiteral("Frequency Dots"));
        QCOMPARE(origin->sourceName(), QStringLiteral("song.wav"));
    }
}

void ShapeOriginTest::hitTestAgreesWithThePaintedPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");
    QTest::newRow("wide, whole view") << QSize(240, 160) << 1.0 << QPointF(0, 0);
    QTest::newRow("tall, panned") << QSize(150, 210) << 1.0 << QPointF(0.3, -0.2);
    QTest::newRow("zoomed in and panned") << QSize(200, 200) << 3.5 << QPointF(-0.4, 0.25);
}

// For filled shapes and points the pixel the painter leaves is the colour of the record the hit
// test names, or the background where it names none: on every pixel inside the border.
void ShapeOriginTest::hitTestAgreesWithThePaintedPixels()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);

    RenderList rl;
    const std::vector<ShapeRecord> shapes = scatteredAreas(60);
    for (const ShapeRecord &shape : shapes)
        rl.add(shape);
    PicturePainter painter(size.width(), size.height(), zoom, center);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter qp(&picture);
        painter.paint(qp, rl, Qt::white);
    }

    ShapeHitTest hits(painter);
    const RenderList::View records = rl.view();
    int covered = 0;
    for (int y = 1; y < size.height() - 1; ++y) {
        for (int x = 1; x < size.width() - 1; ++x) {
            const std::optional<int> hit = hits.topmostAt(records, QPoint(x, y));
            const QColor expected = hit ? records.get(*hit)->colour() : QColor(Qt::white);
            covered += hit.has_value();
            if (picture.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, the hit test says %4 (record %5)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixelColor(x, y).name(), expected.name())
                                     .arg(hit ? *hit : -1)));
        }
    }
    QVERIFY2(covered > size.width() * size.height() / 10, "the shapes cover too little to tell");
}

void ShapeOriginTest::strokesReachTwoPixels_data()
{
    // A 200 x 200 view at zoom 1: world (x, y) lies on pixel (100 + 100x, 100 - 100y).
    QTest::addColumn<ShapeRecord>("record");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("hit");
    const ShapeRecord line = makeLine(-0.5, 0, 0.5, 0, Qt::blue);
    QTest::newRow("line, on it") << line << QPoint(100, 100) << true;
    QTest::newRow("line, 2 px beside") << line << QPoint(100, 102) << true;
    QTest::newRow("line, 3 px beside") << line << QPoint(100, 97) << false;
    QTest::newRow("line, 2 px past its end") << line << QPoint(152, 100) << true;
    QTest::newRow("line, 3 px past its end") << line << QPoint(153, 100) << false;
    const ShapeRecord ring = makeCircle(0, 0, 0.3, false, Qt::blue);
    QTest::newRow("ring, on it") << ring << QPoint(130, 100) << true;
    QTest::newRow("ring, centre") << ring << QPoint(100, 100) << false;
    QTest::newRow("ring, 6 px inside") << ring << QPoint(100, 76) << false;
    QTest::newRow("ring, 6 px outside") << ring << QPoint(64, 100) << false;
    const ShapeRecord disc = makeCircle(0, 0, 0.3, true, Qt::blue);
    QTest::newRow("disc, centre") << disc << QPoint(100, 100) << true;
    QTest::newRow("disc, 6 px inside its edge") << disc << QPoint(100, 76) << true;
    QTest::newRow("disc, 3 px outside its edge") << disc << QPoint(133, 100) << false;
    const ShapeRecord outline = makeRectangle(-0.2, 0.2, 0.2, -0.2, false, Qt::blue);
    QTest::newRow("outlined rectangle, 1 px off its side") << outline << QPoint(79, 100) << true;
    QTest::newRow("outlined rectangle, inside") << outline << QPoint(100, 100) << false;
    const ShapeRecord hollow = makeTriangle(-0.4, -0.4, 0.4, -0.4, 0, 0.4, false, Qt::blue);
    QTest::newRow("outlined triangle, on its base") << hollow << QPoint(100, 141) << true;
    QTest::newRow("outlined triangle, inside") << hollow << QPoint(100, 110) << false;
    const ShapeRecord solid = makeTriangle(-0.4, -0.4, 0.4, -0.4, 0, 0.4, true, Qt::blue);
    QTest::newRow("filled triangle, inside") << solid << QPoint(100, 110) << true;
    QTest::newRow("filled triangle, 3 px below its base") << solid << QPoint(100, 143) << false;
    const ShapeRecord point = makePoint(0, 0, Qt::blue);
    QTest::newRow("point, its pixel") << point << QPoint(100, 100) << true;
    QTest::newRow("point, the pixel beside") << point << QPoint(101, 100) << false;
}

// One-pixel strokes may be pointed at from 2 pixels away; filled areas and points only on their pixels.
void ShapeOriginTest::strokesReachTwoPixels()
{
    QFETCH(ShapeRecord, record);
    QFETCH(QPoint, pixel);
    QFETCH(bool, hit);
    RenderList rl;
    rl.add(record);
    const PicturePainter painter(200, 200);
    ShapeHitTest hits(painter);
    QCOMPARE(hits.topmostAt(rl.view(), pixel).has_value(), hit);
}

// Of overlapping records the last appended is the one seen; a record that paints nothing (an
// unknown kind, a transparent colour) is never the answer.
void ShapeOriginTest::topmostVisibleRecordWins()
{
    RenderList rl;
    rl.add(square(0, 0, 0.5, Qt::red));
    rl.add(square(0.2, 0, 0.5, Qt::green));
    rl.add(ShapeRecord{7, {-1, 1, 1, -1, 0, 0}, true, Qt::blue});
    rl.add(square(0, 0, 0.5, QColor(0, 0, 255, 0)));
    const PicturePainter painter(200, 200);
    ShapeHitTest hits(painter);
    const RenderList::View records = rl.view();
    QCOMPARE(hits.topmostAt(records, QPoint(60, 100)), std::optional<int>(0));  // left of the green square
    QCOMPARE(hits.topmostAt(records, QPoint(100, 100)), std::optional<int>(1)); // both: green is later
    QCOMPARE(hits.topmostAt(records, QPoint(5, 5)), std::nullopt);
}

void ShapeOriginTest::clockTimes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0 << "0:00.000";
    QTest::newRow("under a minute") << 2.9721 << "0:02.972";
    QTest::newRow("minutes") << 185.25 << "3:05.250";
    QTest::newRow("rounds up into the next minute") << 59.9996 << "1:00.000";
    QTest::newRow("an hour") << 3600.0 << "60:00.000";
}

void ShapeOriginTest::clockTimes()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(clockTime(seconds), text);
}

void ShapeOriginTest::boxTellsEveryFact()
{
    ShapeOrigin origin;
    origin.run = sourceNamed(QStringLiteral("/music/burst.wav"), 16384);
    origin.run.algorithmName = QStringLiteral("Frequency Dots");
    origin.chunk = 8;
    origin.facts = {{1001.34, 998.5}, 5432.1};
    const QString text = describeOrigin(makeCircle(0, 0, 0.01, true, QColor(255, 0, 0)), origin);
    QCOMPARE(text, QStringLiteral("Shape: filled circle, colour #ff0000\n"
                                  "Chunk: 8, 0:02.972 to 0:03.344\n"
                                  "Peak frequency: 1001.3 Hz, 998.5 Hz\n"
                                  "Level: 5432.1\n"
                                  "Algorithm: Frequency Dots, chunk size 16384\n"
                                  "Source: burst.wav"));
}

// An exported SVG's shape elements carry the chunk that drew them and a title with its time and
// frequencies; the background, the border and a record of no known run carry neither, and the
// drawing is one element a record as before.
void ShapeOriginTest::svgElementsTellTheirChunk()
{
    RenderList rl;
    rl.add(square(-0.5, 0, 0.1, Qt::blue)); // drawn before any run
    rl.beginRun(sourceNamed(QStringLiteral("/music/a & b.wav"), 1024));
    rl.beginChunk(0, {{440.0, 880.0}, 1});
    rl.add(square(0, 0, 0.1, Qt::red));
    rl.add(makeCircle(0.2, 0.2, 0.1, false, Qt::green));
    rl.beginChunk(5, {{1000.0}, 2});
    rl.add(makeLine(-0.3, -0.3, 0.3, 0.3, Qt::black));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labelled.svg"));
    QCOMPARE(exportPicture(rl, PictureView{QSize(300, 200), 1.0, QPointF(0, 0), QColor(Qt::white), false},
                           PictureFormat::Svg, path, std::nullopt)
                 .status,
             ExportOutcome::Written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList shapes; // "chunk: title" or "-" for an element without a chunk
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("svg") || name == QLatin1String("g"))
            continue; // descend
        if (name == QLatin1String("title") || name == QLatin1String("desc") || name == QLatin1String("metadata")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString chunk = xml.attributes().value(QLatin1String("data-chunk")).toString();
        QString title;
        while (xml.readNextStartElement()) {
            QCOMPARE(xml.name(), QLatin1String("title"));
            title = xml.readElementText();
        }
        shapes << (chunk.isEmpty() ? QStringLiteral("-") : chunk + QStringLiteral(": ") + title);
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QString first = QStringLiteral("0: Chunk 0, 0:00.000 to 0:00.023, 440.0 Hz, 880.0 Hz");
    QCOMPARE(shapes, (QStringList{"-", "-", first, first, "5: Chunk 5, 0:00.116 to 0:00.139, 1000.0 Hz", "-"}));
}

QTEST_MAIN(ShapeOriginTest)
#include "test_shape_origin.moc"
