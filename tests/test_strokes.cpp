// Stroke and scatter algorithms: Dynamite, Ball of Yarn, 3-D Symmetry, Spirograph, Spiraling
// Circles, Circulating Squares and Sporadic Squares, driven through the brush as a run drives them.
#include "brush/PaintBrush.h"
#include "brush/RandomSource.h"
#include "brush/Scatters.h"
#include "support/BrushEasel.h"

#include <QtTest>

#include <cmath>
#include <vector>

// Lets FreqEntry serve as a column type in the data-driven rows.
Q_DECLARE_METATYPE(FreqEntry)

namespace {

constexpr double level = 12345.6; // level mod 200 and level mod 155 both 100.6
constexpr double rounded = 1e-4;  // for coordinates given to four decimals
constexpr double exact = 1e-12;

// Distances from the origin of Spiraling Circles' seven rings, ring 1 first; index with ring - 1.
const std::array<double, 7> ringRadius{1 / 1.06, 1 / 1.28, 1 / 1.6, 1 / 2.1, 1 / 2.95, 1 / 4.8, 1 / 12.0};

} // namespace

// Each test builds its own BrushEasel, chooses an algorithm and calls brush.draw once per chunk,
// then inspects the records and the brush's state.
class StrokesTest : public QObject {
    Q_OBJECT

private slots:
    void firstStroke_data();
    void firstStroke();
    void followingStroke_data();
    void followingStroke();
    void stepAngleIsRunningSum_data();
    void stepAngleIsRunningSum();
    void newSelectionRestartsSharedRecord();

    void spiralingCirclesRing_data();
    void spiralingCirclesRing();
    void spiralingCirclesFirstCircle();
    void spiralingCirclesAngleRunsOn();

    void circulatingSquaresPosition_data();
    void circulatingSquaresPosition();

    // Circulating Squares and Sporadic Squares.
    void squareColour_data();
    void squareColour();

    void sporadicSquaresStayInside();
    void sporadicSquaresRepeatWithSeed();
};

void StrokesTest::firstStroke_data()
{
    // Algorithm numbers as select takes them, per the row names: 2 Dynamite, 3 Ball of Yarn, 4 3-D
    // Symmetry, 5 Spirograph.
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // Colour worked through as in the next row: green 0 mod 200 + 55 = 55, blue 440.25 mod 100 +
    // 55 = 95.25, truncated to 95.
    QTest::newRow("Dynamite 440.25 Hz") << 2 << 440.25 << 0 << 0.2450 << 0.0497 << 200 << 55 << 95;
    // 345 mod 200 + 55 = 200; 43.7 mod 100 + 55 = 98.7 truncates to 98.
    QTest::newRow("Dynamite colour by chunk") << 2 << 43.7 << 345 << 0.6860 << 0.1391 << 200 << 200 << 98;
    // theta = (440.25 mod pi) * 2 = 0.8541; 160 mod 155 + 100 = 105; 440.25 mod 155 + 100 = 230.25.
    QTest::newRow("Ball of Yarn") << 3 << 440.25 << 160 << 0.1642 << 0.1885 << 105 << 100 << 230;
    QTest::newRow("3-D Symmetry") << 4 << 440.25 << 0 << 0.9093 << 0.9996 << 175 << 200 << 195;
    QTest::newRow("Spirograph") << 5 << 440.25 << 0 << 0.6036 << -0.3876 << 50 << 200 << 230;
}

void StrokesTest::firstStroke()
{
    QFETCH(int, algorithm);
    QFETCH(double, f);
    QFETCH(int, chunk);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    // A fresh easel, so the first stroke starts at the origin.
    BrushEasel e;
    e.select(algorithm);
    e.brush.draw({f, 300}, chunk, level);

    const auto recs = e.records();
    // One draw yields exactly one Line record, starting at (0, 0).
    QCOMPARE(recs.size(), std::size_t(1));
    const ShapeRecord &line = recs[0];
    QCOMPARE(line.kind, int(Line));
    COMPARE_EXACT(line.geometry[0], 0.0);
    COMPARE_EXACT(line.geometry[1], 0.0);
    QVERIFY(std::abs(line.geometry[2] - x) < rounded);
    QVERIFY(std::abs(line.geometry[3] - y) < rounded);
    COMPARE_RGBA(line.colour(), red, green, blue, 255);

    // The brush keeps the stroke's end as its position, and the next stroke starts from it.
    const StrokeState s = e.state<StrokeState>();
    COMPARE_EXACT(s.x, line.geometry[2]);
    COMPARE_EXACT(s.y, line.geometry[3]);
}

void StrokesTest::followingStroke_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<FreqEntry>("entry");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    const FreqEntry capped{0, 0};
    // Chunk 1 gives green 1 mod 200 + 55 = 56. Blue is 0 mod 100 + 55 = 55 for the zero entry and
    // 440 mod 100 + 55 = 95 for 440 Hz.
    QTest::newRow("Dynamite capped") << 2 << capped << 0.0 << 0.0 << 200 << 56 << 55;
    QTest::newRow("Dynamite whole Hz") << 2 << FreqEntry{440} << 0.0 << 0.0 << 200 << 56 << 95;
    // Red is 1 mod 155 + 100 = 101. Blue is 0 mod 155 + 100 = 100 for the zero entry and 440 mod
    // 155 + 100 = 230 for 440 Hz.
    QTest::newRow("Ball of Yarn capped") << 3 << capped << 0.0 << 0.0 << 101 << 100 << 100;
    QTest::newRow("Ball of Yarn whole Hz") << 3 << FreqEntry{440} << 0.0 << 0.0 << 101 << 100 << 230;
    // theta = 0.4: (sin 4, sin 3.2) and ((cos 0.4 - cos 3.6) / 2, (sin 0.4 - sin 3.6) / 2).
    QTest::newRow("3-D Symmetry capped") << 4 << capped << -0.7568 << -0.0584 << 175 << 200 << 155;
    QTest::newRow("Spirograph capped") << 5 << capped << 0.9089 << 0.4160 << 50 << 200 << 100;
}

void StrokesTest::followingStroke()
{
    QFETCH(int, algorithm);
    QFETCH(FreqEntry, entry);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    BrushEasel e;
    e.select(algorithm);
    // A first stroke at 440.25 Hz moves the brush off the origin, so the second stroke's start can
    // be told apart from (0, 0).
    e.brush.draw({440.25, 300}, 0, level);
    e.brush.draw(entry, 1, level);

    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(2));
    // Each stroke starts exactly where the one before ended.
    COMPARE_EXACT(recs[1].geometry[0], recs[0].geometry[2]);
    COMPARE_EXACT(recs[1].geometry[1], recs[0].geometry[3]);
    QVERIFY(std::abs(recs[1].geometry[2] - x) < rounded);
    QVERIFY(std::abs(recs[1].geometry[3] - y) < rounded);
    COMPARE_RGBA(recs[1].colour(), red, green, blue, 255);
}

void StrokesTest::stepAngleIsRunningSum_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("steps");

    QTest::newRow("Dynamite") << 2 << true;
    QTest::newRow("Ball of Yarn") << 3 << false;
    QTest::newRow("3-D Symmetry") << 4 << true;
    QTest::newRow("Spirograph") << 5 << true;
}

void StrokesTest::stepAngleIsRunningSum()
{
    QFETCH(int, algorithm);
    QFETCH(bool, steps);

    BrushEasel e;
    e.select(algorithm);
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
        // The rows expect each draw to add 0.1 to the step angle, except for Ball of Yarn, which
        // leaves it at 0.
        e.brush.draw({440.25}, i, level);
        sum += 0.1;
    }
    // Ten added steps make 0.9999999999999999, not the 1.0 of 10 * 0.1.
    QVERIFY(sum != 1.0);
    // Exact comparison with the running sum: the angle must be built by repeated addition, not as
    // count times 0.1.
    COMPARE_EXACT(e.state<StrokeState>().stepAngle, steps ? sum : 0.0);
}

void StrokesTest::newSelectionRestartsSharedRecord()
{
    BrushEasel e;
    e.select(2);
    // startRun follows each select; the test expects both the stroke start and the step angle to
    // begin again.
    e.startRun();
    for (int i = 0; i < 3; ++i)
        e.brush.draw({440.25}, i, level);
    // Three Dynamite strokes move x off 0, so the reset checked below is visible.
    QVERIFY(e.state<StrokeState>().x != 0);

    e.select(3);
    e.startRun();
    e.brush.draw({440.25}, 3, level);
    const auto recs = e.records();
    // Records from the earlier run stay: three Dynamite lines plus the one Ball of Yarn line.
    QCOMPARE(recs.size(), std::size_t(4));
    // The new stroke starts at the origin, not where the last Dynamite stroke ended.
    COMPARE_EXACT(recs[3].geometry[0], 0.0);
    COMPARE_EXACT(recs[3].geometry[1], 0.0);
    COMPARE_EXACT(e.state<StrokeState>().stepAngle, 0.0);

    // Back to Dynamite: the step angle starts again from nothing too.
    e.select(2);
    e.startRun();
    e.brush.draw({440.25}, 0, level);
    COMPARE_EXACT(e.records().back().geometry[0], 0.0);
    // Exactly one step after the reset.
    COMPARE_EXACT(e.state<StrokeState>().stepAngle, 0.1);
}

void StrokesTest::spiralingCirclesRing_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("ring"); // 0: no circle on the last chunk

    // By the rows, the ring changes every six chunks and ring 7 still holds chunk 43. Chunk 44
    // draws nothing and chunk 45 begins ring 1 again, a cycle of 44 chunks.
    QTest::newRow("chunk 1") << 1 << 1;
    QTest::newRow("chunk 6") << 6 << 1;
    QTest::newRow("chunk 7") << 7 << 2;
    QTest::newRow("chunk 12") << 12 << 2;
    QTest::newRow("chunk 13") << 13 << 3;
    QTest::newRow("chunk 19") << 19 << 4;
    QTest::newRow("chunk 25") << 25 << 5;
    QTest::newRow("chunk 36") << 36 << 6;
    QTest::newRow("chunk 37") << 37 << 7;
    QTest::newRow("chunk 43") << 43 << 7;
    QTest::newRow("chunk 44") << 44 << 0;
    QTest::newRow("chunk 45") << 45 << 1;
    QTest::newRow("chunk 50") << 50 << 1;
    QTest::newRow("chunk 51") << 51 << 2;
}

void StrokesTest::spiralingCirclesRing()
{
    QFETCH(int, chunks);
    QFETCH(int, ring);

    BrushEasel e;
    // 10 selects Spiraling Circles, as the test names it.
    e.select(10);
    for (int i = 0; i < chunks - 1; ++i)
        e.brush.draw({440.25}, i, level);
    const std::size_t before = e.records().size();
    e.brush.draw({440.25}, chunks - 1, level);
    const auto recs = e.records();

    // Only the 44th chunk of each cycle is left out.
    QCOMPARE(before, std::size_t(chunks - 1 - (chunks - 1) / 44));
    if (ring == 0) {
        QCOMPARE(recs.size(), before);
        return;
    }
    QCOMPARE(recs.size(), before + 1);
    const ShapeRecord &circle = recs.back();
    QCOMPARE(circle.kind, int(Circle));
    QVERIFY(circle.fill);
    COMPARE_EXACT(circle.geometry[2], 0.05);
    // Only the distance from the origin is checked here; spiralingCirclesAngleRunsOn checks the
    // angle.
    QVERIFY(std::abs(std::hypot(circle.geometry[0], circle.geometry[1]) - ringRadius[ring - 1]) < exact);
    // 12345.6 mod 155 + 100 = 200.6; 440.25 mod 75 + 180 = 245.25.
    COMPARE_RGBA(circle.colour(), 200, 75, 245, 255);
}

void StrokesTest::spiralingCirclesFirstCircle()
{
    BrushEasel e;
    e.select(10);
    e.brush.draw({440.25}, 0, level);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(1));
    // After one draw the angle is 0.51, so theta = 1.02. (cos 1.02, sin 1.02) / 1.06 ≈ (0.4937,
    // 0.8039), on ring 1.
    QVERIFY(std::abs(recs[0].geometry[0] - 0.4937) < rounded);
    QVERIFY(std::abs(recs[0].geometry[1] - 0.8039) < rounded);
}

void StrokesTest::spiralingCirclesAngleRunsOn()
{
    BrushEasel e;
    e.select(10);
    e.startRun();
    // Mirrors the brush by adding 0.51 per draw in the same order, so the exact comparison below
    // can hold.
    double angle = 0;
    for (int i = 0; i < 40; ++i) {
        e.brush.draw({440.25}, i, level);
        angle += 0.51;
    }
    // A second run over a cleared picture goes on along the same cycle.
    e.rl.clear();
    e.startRun();
    for (int i = 0; i < 5; ++i) {
        e.brush.draw({440.25}, i, level);
        angle += 0.51;
    }
    // Chunks 41 to 43 on ring 7, 44 empty, 45 back on ring 1 at the accumulated angle.
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(4));
    const CirclesState s = e.state<CirclesState>();
    // ringCounter restarts with the cycle: after chunk 45 it holds a single step of 0.51.
    COMPARE_EXACT(s.ringCounter, 0.51);
    COMPARE_EXACT(s.angle, angle);
    // The expected position is computed the same way as in the first-circle example: angle mod pi,
    // doubled.
    const double theta = std::fmod(angle, M_PI) * 2;
    QVERIFY(std::abs(recs.back().geometry[0] - std::cos(theta) / 1.06) < exact);
    QVERIFY(std::abs(recs.back().geometry[1] - std::sin(theta) / 1.06) < exact);
}

void StrokesTest::circulatingSquaresPosition_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("origin") << 0 << 0.0 << 0.0;
    // By the rows, the centre sits chunk / 1000 from the origin and turns a quarter every 50
    // chunks. For example, chunk 250 is 2.25 turns at radius 0.25, straight up.
    QTest::newRow("quarter turn") << 50 << 0.0 << 0.05;
    QTest::newRow("half turn") << 100 << -0.1 << 0.0;
    QTest::newRow("two and a quarter turns") << 250 << 0.0 << 0.25;
    QTest::newRow("five turns") << 1000 << 1.0 << 0.0;
}

void StrokesTest::circulatingSquaresPosition()
{
    QFETCH(int, chunk);
    QFETCH(double, x);
    QFETCH(double, y);

    BrushEasel e;
    e.brush.currentAlgorithm = 11;
    e.brush.draw({440}, chunk, level);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(1));
    const ShapeRecord &square = recs[0];
    QCOMPARE(square.kind, int(Rectangle));
    QVERIFY(square.fill);
    // A 0.1-wide square centred on (x, y), upper-left corner then lower-right, with y pointing up.
    QVERIFY(std::abs(square.geometry[0] - (x - 0.05)) < exact);
    QVERIFY(std::abs(square.geometry[1] - (y + 0.05)) < exact);
    QVERIFY(std::abs(square.geometry[2] - (x + 0.05)) < exact);
    QVERIFY(std::abs(square.geometry[3] - (y - 0.05)) < exact);
}

void StrokesTest::squareColour_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<FreqEntry>("entry");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // Circulating Squares.
    QTest::newRow("circulating 326 black") << 11 << FreqEntry{326} << 0 << 0 << 0;
    QTest::newRow("circulating 326.5 red") << 11 << FreqEntry{326.5} << 255 << 0 << 0;
    // (0.325, 1, 0.1625) as fractions.
    QTest::newRow("circulating 325 light green") << 11 << FreqEntry{325} << 83 << 255 << 41;
    QTest::newRow("circulating 325.5 black") << 11 << FreqEntry{325.5} << 0 << 0 << 0;
    QTest::newRow("circulating 250.5 light green") << 11 << FreqEntry{250.5} << 64 << 255 << 32;
    QTest::newRow("circulating 250 black") << 11 << FreqEntry{250} << 0 << 0 << 0;
    QTest::newRow("circulating 0 black") << 11 << FreqEntry{0, 0} << 0 << 0 << 0;
    // Stereo rows use the mean of the first two channels: (300 + 353) / 2 = 326.5 gives red, like
    // a single 326.5.
    QTest::newRow("circulating stereo mean 326 black") << 11 << FreqEntry{300, 352} << 0 << 0 << 0;
    QTest::newRow("circulating stereo mean 326.5 red") << 11 << FreqEntry{300, 353} << 255 << 0 << 0;
    // (320 + 330) / 2 = 325 matches the 325 row, so the 9000 in the third channel has no effect.
    QTest::newRow("circulating third channel ignored") << 11 << FreqEntry{320, 330, 9000} << 83 << 255 << 41;

    // Sporadic Squares.
    QTest::newRow("sporadic 300.5 red") << 12 << FreqEntry{300.5} << 255 << 0 << 0;
    QTest::newRow("sporadic 300 black") << 12 << FreqEntry{300} << 0 << 0 << 0;
    QTest::newRow("sporadic 299 dark red") << 12 << FreqEntry{299} << 128 << 0 << 0;
    QTest::newRow("sporadic 201.5 dark red") << 12 << FreqEntry{201.5} << 128 << 0 << 0;
    QTest::newRow("sporadic 201 black") << 12 << FreqEntry{201} << 0 << 0 << 0;
    QTest::newRow("sporadic 200 green") << 12 << FreqEntry{200} << 0 << 255 << 0;
    QTest::newRow("sporadic 150.5 green") << 12 << FreqEntry{150.5} << 0 << 255 << 0;
    QTest::newRow("sporadic 150 black") << 12 << FreqEntry{150} << 0 << 0 << 0;
    QTest::newRow("sporadic 0 black") << 12 << FreqEntry{0, 0} << 0 << 0 << 0;
    // (199 + 203) / 2 = 201 and (180 + 220) / 2 = 200 land on the single-channel 201 and 200 rows.
    QTest::newRow("sporadic stereo mean 201 black") << 12 << FreqEntry{199, 203} << 0 << 0 << 0;
    QTest::newRow("sporadic stereo mean 200 green") << 12 << FreqEntry{180, 220} << 0 << 255 << 0;
    // (250 + 250) / 2 = 250 falls between 201.5 and 299, both dark red.
    QTest::newRow("sporadic third channel ignored") << 12 << FreqEntry{250, 250, 9000} << 128 << 0 << 0;
}

// One filled square a chunk, coloured by the mean of its first two channels.
void StrokesTest::squareColour()
{
    QFETCH(int, algorithm);
    QFETCH(FreqEntry, entry);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    BrushEasel e;
    e.brush.currentAlgorithm = algorithm;
    e.brush.draw(entry, 7, level);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(1));
    QCOMPARE(recs[0].kind, int(Rectangle));
    QVERIFY(recs[0].fill);
    COMPARE_RGBA(recs[0].colour(), red, green, blue, 255);
}

void StrokesTest::sporadicSquaresStayInside()
{
    BrushEasel e;
    // A fixed seed makes the 4000 positions the same on every run.
    e.brush.seedRandom(20240611);
    e.brush.currentAlgorithm = 12;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i)
        e.brush.draw({440}, i, level);

    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(draws));
    double minX = 1, maxX = -1, minY = 1, maxY = -1;
    for (const ShapeRecord &r : recs) {
        const double ulx = r.geometry[0], uly = r.geometry[1], lrx = r.geometry[2], lry = r.geometry[3];
        // Centres lie in [-1, 1), so with the 0.05 half side the corners stay within [-1.05,
        // 1.05).
        QVERIFY(ulx >= -1.05 && lrx < 1.05);
        QVERIFY(lry >= -1.05 && uly < 1.05);
        QVERIFY(std::abs(lrx - ulx - 0.1) < exact);
        QVERIFY(std::abs(uly - lry - 0.1) < exact);
        // The centre is ulx + 0.05 in x and lry + 0.05 in y.
        minX = std::min(minX, ulx + 0.05);
        maxX = std::max(maxX, ulx + 0.05);
        minY = std::min(minY, lry + 0.05);
        maxY = std::max(maxY, lry + 0.05);
    }
    // Spread over the whole square, not only one quadrant.
    QVERIFY(minX < -0.95 && maxX > 0.95);
    QVERIFY(minY < -0.95 && maxY > 0.95);
}

void StrokesTest::sporadicSquaresRepeatWithSeed()
{
    // Two brushes seeded alike must produce identical squares.
    BrushEasel a;
    BrushEasel b;
    a.brush.seedRandom(7);
    b.brush.seedRandom(7);
    a.brush.currentAlgorithm = 12;
    b.brush.currentAlgorithm = 12;
    for (int i = 0; i < 50; ++i) {
        a.brush.draw({440}, i, level);
        b.brush.draw({440}, i, level);
    }
    const auto ra = a.records();
    const auto rb = b.records();
    QCOMPARE(ra.size(), rb.size());
    for (std::size_t i = 0; i < ra.size(); ++i)
        QVERIFY(ra[i].geometry == rb[i].geometry);

    // x takes the first number drawn, y the second.
    RandomSource twin;
    twin.seed(7);
    const double u1 = twin.uniformReal();
    const double u2 = twin.uniformReal();
    // u in [0, 1) maps to a centre 2u - 1 in [-1, 1). The upper-left corner is 0.05 left of and
    // 0.05 above that centre.
    COMPARE_EXACT(ra[0].geometry[0], (u1 * 2 - 1) - 0.05);
    COMPARE_EXACT(ra[0].geometry[1], (u2 * 2 - 1) + 0.05);

    // The free function draws from the source it is given.
    RenderList rl;
    RandomSource source;
    source.seed(7);
    sporadicSquares({440}, source, rl);
    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), 1);
    // Seeded alike, the free function's square matches the brush's first square exactly.
    QVERIFY(records.get(0)->geometry == ra[0].geometry);
}

QTEST_GUILESS_MAIN(StrokesTest)
#include "test_strokes.moc"
