/*
 * Tests the strip fill of triangles. spanningPair picks a start B, end E and middle M from a
 * triangle's vertices. riemannStrips turns a filled triangle into filled rectangles whose first
 * corner lies on one side and second on the other, each over its own x slice. PicturePainter
 * paints a RenderList into a 200 by 200 image, which is checked against a signed-distance model of
 * the triangle in pixels that lets pixels near an edge go either way. The degenerate rows check
 * that a segment, a point or a NaN vertex still lets the next shape in the list be painted.
 */
#include "painting/PicturePainter.h"
#include "model/RenderList.h"
#include "painting/RiemannFill.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// With apex (0, 0.05) and base at y = -0.025 the seed triangle is equilateral: base 2 * s3 ≈
// 0.0866, and each slanted side is sqrt(s3² + 0.075²) ≈ 0.0866.
const double s3 = 0.04330127018922193; // sqrt(3)/40, the seed triangle's half base

ShapeRecord filledTriangle(const QVector<double> &v, const QColor &col = QColor(255, 0, 0))
{
    // The vector is x1, y1, x2, y2, x3, y3, and only the first six entries are read. The triangle
    // is filled and red unless a colour is given.
    return {Triangle, {v[0], v[1], v[2], v[3], v[4], v[5]}, true, col};
}

QPolygonF side(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// y of a polyline (sorted by x) at x = t.
double polylineY(const QPolygonF &line, double t)
{
    // Uses the first segment whose right end is at or past t; the last segment also extends past
    // its end. Example: line (0,0), (2,1), (4,0) at t = 3 skips the first segment and gives 1 + (0
    // - 1) * 1 / 2 = 0.5.
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1];
        const QPointF b = line[i];
        if (t <= b.x() || i == line.size() - 1)
            return a.y() + (b.y() - a.y()) * (t - a.x()) / (b.x() - a.x());
    }
    // Reached only for a polyline of fewer than two points.
    return line.last().y();
}

// A 200 x 200 picture: world [-1, 1]^2 maps to pixel x = 100x + 100, y = 100 - 100y.
QImage paintList(const RenderList &rl)
{
    // White fill plus the white background passed to paint: untouched pixels compare equal to
    // qRgb(255, 255, 255).
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    PicturePainter painter(200, 200);
    painter.paint(qp, rl, QColor(Qt::white));
    return image;
}

QImage paintTriangle(const ShapeRecord &t)
{
    RenderList rl;
    rl.add(t);
    return paintList(rl);
}

int countPixels(const QImage &image, QRgb colour)
{
    // Counts exact RGB matches only, so a blended edge pixel of another shade is not counted.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

class TestStripFill : public QObject {
    Q_OBJECT

private slots:
    void spanningPairChoice_data();
    void spanningPairChoice();
    void stripsFollowTheSides_data();
    void stripsFollowTheSides();
    void stripStart_data();
    void stripStart();
    void seedStripsEndOnTheBase();
    void vertexOrderDecidesFirstCorner();
    void paintedPixels_data();
    void paintedPixels();
    void vertexOrdersFillTheSameTriangle();
    void degenerateTriangleKeepsPassGoing_data();
    void degenerateTriangleKeepsPassGoing();
};

void TestStripFill::spanningPairChoice_data()
{
    QTest::addColumn<QVector<double>>("vertices");
    QTest::addColumn<QPointF>("B");
    QTest::addColumn<QPointF>("E");
    QTest::addColumn<QPointF>("M");

    // In every row B has the smallest x and E the largest. Where two vertices share the largest x,
    // the row expects the one named third as E.
    QTest::newRow("seed: equal distance does not replace, step 3 does")
        << QVector<double>{0, 0.05, s3, -0.025, -s3, -0.025} << QPointF(-s3, -0.025) << QPointF(s3, -0.025)
        << QPointF(0, 0.05);
    QTest::newRow("no replacement, xE = xM") << QVector<double>{0, 0, 1, 0, 1, 1} << QPointF(0, 0) << QPointF(1, 1)
                                             << QPointF(1, 0);
    QTest::newRow("no replacement, xB = xM") << QVector<double>{0, 0, 0, 1, 1, 0} << QPointF(0, 0) << QPointF(1, 0)
                                             << QPointF(0, 1);
    QTest::newRow("step 2 replaces, step 3 does not")
        << QVector<double>{0, 0, 3, 1, 1, 2} << QPointF(0, 0) << QPointF(3, 1) << QPointF(1, 2);
    QTest::newRow("step 2 replaces, E named first")
        << QVector<double>{3, 0, 0, 0, 1, 1} << QPointF(0, 0) << QPointF(3, 0) << QPointF(1, 1);
    QTest::newRow("step 3 replaces") << QVector<double>{1, 1, 0, 0, 3, 0} << QPointF(0, 0) << QPointF(3, 0)
                                     << QPointF(1, 1);
    QTest::newRow("tie keeps (V1, V3), lower vertex third")
        << QVector<double>{0, 0, 2, 1, 2, -1} << QPointF(0, 0) << QPointF(2, -1) << QPointF(2, 1);
    QTest::newRow("tie keeps (V1, V3), upper vertex third")
        << QVector<double>{0, 0, 2, -1, 2, 1} << QPointF(0, 0) << QPointF(2, 1) << QPointF(2, -1);
}

void TestStripFill::spanningPairChoice()
{
    QFETCH(QVector<double>, vertices);
    QFETCH(QPointF, B);
    QFETCH(QPointF, E);
    QFETCH(QPointF, M);

    const StripFrame f = spanningPair(filledTriangle(vertices));
    // Exact: the frame copies vertices, it computes nothing.
    QVERIFY(f.xB == B.x() && f.yB == B.y());
    QVERIFY(f.xE == E.x() && f.yE == E.y());
    QVERIFY(f.xM == M.x() && f.yM == M.y());
    // range is E's x minus B's x, e.g. 3 for the row with B (0, 0) and E (3, 1).
    QCOMPARE(f.range, E.x() - B.x());
}

void TestStripFill::stripsFollowTheSides_data()
{
    QTest::addColumn<QVector<double>>("vertices");
    QTest::addColumn<QPolygonF>("startSide"); // where each strip's first corner lies
    QTest::addColumn<QPolygonF>("endSide");   // where each strip's second corner lies

    // The start side bends at M when M lies strictly between B and E in x. Strips left of M then
    // follow one edge and strips right of it the other, while the end side stays the straight edge
    // from B to E.
    QTest::newRow("xE = xM") << QVector<double>{0, 0, 1, 0, 1, 1} << side({{0, 0}, {1, 1}})
                             << side({{0, 0}, {1, 0}});
    QTest::newRow("xB = xM") << QVector<double>{0, 0, 0, 1, 1, 0} << side({{0, 1}, {1, 0}})
                             << side({{0, 0}, {1, 0}});
    QTest::newRow("middle vertex inside, start side bends at M")
        << QVector<double>{0, 0, 2, 1, 4, 0} << side({{0, 0}, {2, 1}, {4, 0}}) << side({{0, 0}, {4, 0}});
    QTest::newRow("middle vertex below") << QVector<double>{-1, 0.5, 3, 1, 0, -1}
                                         << side({{-1, 0.5}, {0, -1}, {3, 1}})
                                         << side({{-1, 0.5}, {3, 1}});
    QTest::newRow("lower edge first") << QVector<double>{0, 0, 2, 1, 2, -1} << side({{0, 0}, {2, -1}})
                                      << side({{0, 0}, {2, 1}});
    QTest::newRow("upper edge first") << QVector<double>{0, 0, 2, -1, 2, 1} << side({{0, 0}, {2, 1}})
                                      << side({{0, 0}, {2, -1}});
}

void TestStripFill::stripsFollowTheSides()
{
    QFETCH(QVector<double>, vertices);
    QFETCH(QPolygonF, startSide);
    QFETCH(QPolygonF, endSide);

    const QColor col(12, 34, 56);
    const std::vector<ShapeRecord> strips = riemannStrips(filledTriangle(vertices, col));
    // The loop below indexes 250 strips, so it relies on RiemannResolution being 250, as
    // seedStripsEndOnTheBase also checks.
    QCOMPARE(int(strips.size()), RiemannResolution);

    const double xB = startSide.first().x();
    // Strip width is the B-to-E span over 250, e.g. 4 / 250 = 0.016 for the row running from x 0
    // to 4.
    const double w = (startSide.last().x() - xB) / 250;
    for (int k = 0; k < 250; ++k) {
        const ShapeRecord &r = strips[size_t(k)];
        QCOMPARE(r.kind, int(Rectangle));
        QVERIFY(r.fill);
        QCOMPARE(r.colour(), col);
        // geometry holds the first corner (sx, sy), then the second corner (ex, ey).
        const double sx = r.geometry[0], sy = r.geometry[1], ex = r.geometry[2], ey = r.geometry[3];
        // Both ends from k, not by stepping: strip k ends exactly where strip k + 1 starts.
        QVERIFY2(sx == xB + k * w, qPrintable(QString("strip %1 start x %2").arg(k).arg(sx, 0, 'g', 17)));
        QVERIFY2(ex == xB + (k + 1) * w, qPrintable(QString("strip %1 end x %2").arg(k).arg(ex, 0, 'g', 17)));
        // The y checks allow 1e-12 for rounding; the x checks above are exact.
        QVERIFY2(std::fabs(sy - polylineY(startSide, sx)) < 1e-12, qPrintable(QString("strip %1 start y").arg(k)));
        QVERIFY2(std::fabs(ey - polylineY(endSide, ex)) < 1e-12, qPrintable(QString("strip %1 end y").arg(k)));
    }
}

void TestStripFill::stripStart_data()
{
    QTest::addColumn<QVector<double>>("vertices");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");

    // Strip 125 of 250 starts halfway from B to E. For the seed that is -s3 + 125 * (2 * s3 / 250)
    // = 0, under the apex M.
    const QVector<double> seed{0, 0.05, s3, -0.025, -s3, -0.025};
    QTest::newRow("seed strip 0 starts at B") << seed << 0 << -s3 << -0.025;
    QTest::newRow("seed strip 125 starts on M") << seed << 125 << 0.0 << 0.05;
    QTest::newRow("strip 125 starts on M, sx >= xM") << QVector<double>{0, 0, 2, 1, 4, 0} << 125 << 2.0 << 1.0;
}

void TestStripFill::stripStart()
{
    QFETCH(QVector<double>, vertices);
    QFETCH(int, k);
    QFETCH(double, sx);
    QFETCH(double, sy);

    const std::vector<ShapeRecord> strips = riemannStrips(filledTriangle(vertices));
    const ShapeRecord &r = strips.at(size_t(k));
    QVERIFY2(r.geometry[0] == sx, qPrintable(QString::number(r.geometry[0], 'g', 17)));
    QVERIFY2(r.geometry[1] == sy, qPrintable(QString::number(r.geometry[1], 'g', 17)));
}

void TestStripFill::seedStripsEndOnTheBase()
{
    // Every second corner must sit exactly on the horizontal base y = -0.025; only the last end x
    // is allowed to miss s3, by less than 1e-15.
    const std::vector<ShapeRecord> strips = riemannStrips(filledTriangle({0, 0.05, s3, -0.025, -s3, -0.025}));
    QCOMPARE(int(strips.size()), 250);
    for (const ShapeRecord &r : strips)
        QVERIFY(r.geometry[3] == -0.025);
    QVERIFY(std::fabs(strips.back().geometry[2] - s3) < 1e-15);
}

void TestStripFill::vertexOrderDecidesFirstCorner()
{
    // Same triangle, V2 and V3 swapped: the first corner moves from the lower to the upper edge.
    const auto lowerFirst = riemannStrips(filledTriangle({0, 0, 2, 1, 2, -1}));
    const auto upperFirst = riemannStrips(filledTriangle({0, 0, 2, -1, 2, 1}));
    // Strip 0 is skipped because it starts at B = (0, 0), where both edges meet at y 0.
    for (size_t k = 1; k < 250; ++k) {
        QVERIFY(lowerFirst[k].geometry[1] < 0 && lowerFirst[k].geometry[3] > 0);
        QVERIFY(upperFirst[k].geometry[1] > 0 && upperFirst[k].geometry[3] < 0);
    }
}

void TestStripFill::paintedPixels_data()
{
    QTest::addColumn<QVector<double>>("vertices");

    // All coordinates lie in [-0.9, 0.9], so every triangle falls inside the picture as paintList
    // maps it.
    QTest::newRow("seed shape") << QVector<double>{0, 0.8, 0.69, -0.4, -0.69, -0.4};
    QTest::newRow("right angle at B") << QVector<double>{-0.8, -0.8, 0.8, -0.8, -0.8, 0.8};
    QTest::newRow("right angle at E") << QVector<double>{-0.8, -0.8, 0.8, -0.8, 0.8, 0.8};
    QTest::newRow("lower edge first") << QVector<double>{-0.8, 0, 0.8, 0.8, 0.8, -0.8};
    QTest::newRow("upper edge first") << QVector<double>{-0.8, 0, 0.8, -0.8, 0.8, 0.8};
    QTest::newRow("scalene") << QVector<double>{-0.7, -0.5, 0.9, -0.2, 0.1, 0.85};
    QTest::newRow("sliver") << QVector<double>{-0.9, -0.1, 0.9, 0.1, 0.0, 0.2};
}

// Every pixel clearly inside the triangle is painted and every pixel clearly outside is not;
// only pixels within two of an edge may go either way.
// Signed distances in pixels of a pixel's centre from the three edges, positive inside.
struct PixelTriangle {
    // Vertices in pixel coordinates, using the same mapping as paintList.
    QPointF v[3];
    double orient;

    explicit PixelTriangle(const QVector<double> &world)
    {
        for (int i = 0; i < 3; ++i)
            v[i] = QPointF(100 * world[2 * i] + 100, 100 - 100 * world[2 * i + 1]);
        // Twice the signed area in pixels. orient makes inside distances positive in either vertex
        // order. Example: world (-0.8,-0.8), (0.8,-0.8), (-0.8,0.8) maps to (20,180), (180,180),
        // (20,20), giving area 160 * -160 = -25600 and orient -1.
        const double area =
            (v[1].x() - v[0].x()) * (v[2].y() - v[0].y()) - (v[2].x() - v[0].x()) * (v[1].y() - v[0].y());
        orient = area > 0 ? 1 : -1;
    }

    // Smallest signed distance: > 0 inside, < 0 outside.
    double depth(int x, int y) const
    {
        // Measured from the pixel centre, not its corner.
        const QPointF p(x + 0.5, y + 0.5);
        double minDist = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; ++i) {
            const QPointF a = v[i], b = v[(i + 1) % 3];
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            // Cross product over edge length is the signed distance to the line through that edge.
            // The minimum over the three edges is the depth, which equals the true distance to the
            // triangle only inside.
            minDist = std::min(minDist, orient * ((b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y())) / len);
        }
        return minDist;
    }
};

// Every pixel clearly inside the triangle is painted and every pixel clearly outside is not;
// only pixels within two of an edge may go either way.
void TestStripFill::paintedPixels()
{
    QFETCH(QVector<double>, vertices);

    const QRgb red = qRgb(255, 0, 0);
    const QImage image = paintTriangle(filledTriangle(vertices));
    const PixelTriangle t(vertices);

    int inside = 0;
    // The outermost ring of pixels is not examined.
    for (int y = 1; y < 199; ++y) {
        for (int x = 1; x < 199; ++x) {
            const double depth = t.depth(x, y);
            const QRgb c = image.pixel(x, y);
            // Pixels with depth between -2 and 2 are not checked either way, leaving room for how
            // edges are rasterised.
            if (depth > 2) {
                ++inside;
                QVERIFY2(c == red, qPrintable(QString("pixel (%1, %2) inside left unpainted").arg(x).arg(y)));
            } else if (depth < -2) {
                QVERIFY2(c == qRgb(255, 255, 255), qPrintable(QString("pixel (%1, %2) outside painted").arg(x).arg(y)));
            }
        }
    }
    // Requires more than 100 deep-inside pixels, so the painted check cannot pass on a triangle
    // too thin to test anything.
    QVERIFY(inside > 100);
}

void TestStripFill::vertexOrdersFillTheSameTriangle()
{
    const QVector<double> lowerFirst{-0.8, 0, 0.8, 0.4, 0.8, -0.8};
    const QImage a = paintTriangle(filledTriangle(lowerFirst));
    // Same triangle as a with V2 and V3 swapped.
    const QImage b = paintTriangle(filledTriangle({-0.8, 0, 0.8, -0.8, 0.8, 0.4}));
    // The triangle spans pixels x 20 to 180 with a vertical side from y 60 to 180, giving area 0.5
    // * 160 * 120 = 9600. Over 9000 red pixels means it is filled.
    QVERIFY(countPixels(a, qRgb(255, 0, 0)) > 9000);

    const PixelTriangle t(lowerFirst);
    int differ = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++differ;
            // Any pixel that differs between the two orders must lie within two pixels of an edge.
            QVERIFY2(std::fabs(t.depth(x, y)) <= 2, qPrintable(QString("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }
    // A pixel or so per column along each sloping edge, never more.
    QVERIFY2(differ <= 3 * 161, qPrintable(QString::number(differ)));
}

void TestStripFill::degenerateTriangleKeepsPassGoing_data()
{
    QTest::addColumn<QVector<double>>("vertices");
    QTest::addColumn<int>("bluePixels");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Expected counts: the vertical segment from y 0.5 to -0.5 at x 0.5 covers pixel rows 50 to
    // 150 at column 150, giving 101 blue pixels. The single point paints one pixel and the NaN
    // vertex none.
    QTest::newRow("vertical segment, middle vertex between") << QVector<double>{0.5, -0.5, 0.5, 0.5, 0.5, 0} << 101;
    QTest::newRow("vertical segment, lowest vertex second") << QVector<double>{0.5, 0, 0.5, -0.5, 0.5, 0.5} << 101;
    QTest::newRow("single point") << QVector<double>{0.2, 0.2, 0.2, 0.2, 0.2, 0.2} << 1;
    QTest::newRow("not a number") << QVector<double>{nan, 0, 0.5, 0.5, 0.5, 0} << 0;
}

void TestStripFill::degenerateTriangleKeepsPassGoing()
{
    QFETCH(QVector<double>, vertices);
    QFETCH(int, bluePixels);

    const QColor blue(0, 0, 255);
    const QColor green(0, 160, 0);
    RenderList rl;
    rl.add(filledTriangle(vertices, blue));
    // The green rectangle is added after the degenerate triangle, so finding it painted shows the
    // pass carried on past that shape.
    rl.add({Rectangle, {-0.5, 0.5, -0.2, 0.2, 0, 0}, true, green});
    const QImage image = paintList(rl);

    QCOMPARE(countPixels(image, blue.rgb()), bluePixels);
    if (bluePixels == 101) {
        // The segment from y = 0.5 down to y = -0.5 at x = 0.5.
        QCOMPARE(image.pixel(150, 50), blue.rgb());
        QCOMPARE(image.pixel(150, 150), blue.rgb());
    }
    // Pixel (65, 65) is world (-0.35, 0.35), the centre of the green rectangle.
    QCOMPARE(image.pixel(65, 65), green.rgb());
}

QTEST_MAIN(TestStripFill)
#include "test_strip_fill.moc"
