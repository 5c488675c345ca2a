/*
 * Exercises colorfulVoid, which takes a VoidState, a store of triangles, a list of peak
 * frequencies and a level, and appends shape records to a RenderList. A growing call moves the
 * four corners inward, stores four new triangles and emits eight records. Once growth is over,
 * each call instead replays four stored triangles as twelve records. The tests check corner
 * positions, the stored triangles, each record's kind, geometry and colour, and that replays
 * change neither the store nor the corners.
 */
#include "brush/ColorfulVoid.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "support/BrushEasel.h"

#include <QtTest>

#include <cmath>

namespace {

// Matches a filled triangle record whose six coordinates equal the triangle's three points in
// order, compared exactly, and whose 8-bit RGBA equals col.
bool isTriangle(const ShapeRecord &r, const BrushTriangle &t, const QColor &col)
{
    const std::array<double, 6> g{t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y};
    return r.kind == Triangle && r.fill && r.geometry == g && r.colour().rgba() == col.rgba();
}

bool isLine(const ShapeRecord &r, const BrushPoint &a, const BrushPoint &b, const QColor &col)
{
    return r.kind == Line && r.geometry[0] == a.x && r.geometry[1] == a.y && r.geometry[2] == b.x &&
           r.geometry[3] == b.y && r.colour().rgba() == col.rgba();
}

// Colours of a chunk whose first peak is f.
QColor triCol(double f) { return QColor::fromHsv(static_cast<int>(f * 10) % 360, 255, 130); }
// With saturation 0 the hue has no effect, so every line colour is grey 200 whatever f is.
QColor lineCol(double f) { return QColor::fromHsv(static_cast<int>(f * 10) % 360, 0, 200); }

} // namespace

class TestColorfulVoid : public QObject {
    Q_OBJECT

private slots:
    void firstStepRecords();
    void weightSetsTheShrink_data();
    void weightSetsTheShrink();
    void colours_data();
    void colours();
    void growingThenReplay_data();
    void growingThenReplay();
};

void TestColorfulVoid::firstStepRecords()
{
    VoidState s;
    std::vector<BrushTriangle> store;
    RenderList rl;
    colorfulVoid(s, store, {0, 0}, 5000, rl);

    // The state starts from this square. A level of 5000 is under 10000, so W is 30 and each
    // corner moves 2/31 of the side towards the corner before it: x = 1 − 2/31 = 29/31.
    const BrushPoint C1{1, 1}, C2{1, -1}, C3{-1, -1}, C4{-1, 1};
    const double a = 29.0 / 31;
    const BrushPoint N1{a, 1}, N2{1, -a}, N3{-a, -1}, N4{-1, a};
    QVERIFY(s.corners[0] == N1 && s.corners[1] == N2 && s.corners[2] == N3 && s.corners[3] == N4);
    QCOMPARE(s.replayCounter, 0LL);

    // Each new triangle joins an old corner to its own moved corner and to the next corner's moved
    // one.
    const std::vector<BrushTriangle> expected{{C1, N1, N2}, {C2, N2, N3}, {C3, N3, N4}, {C4, N4, N1}};
    QVERIFY(store == expected);

    const QColor dark(130, 0, 0), grey(200, 200, 200);
    const auto rec = recordsOf(rl);
    QCOMPARE(int(rec.size()), 8);
    for (size_t i = 0; i < 4; ++i) {
        // The colour passed in is the record's own, so only kind, fill and geometry are checked
        // here; the next line checks the colour.
        QVERIFY2(isTriangle(rec[i], expected[i], rec[i].colour()), qPrintable(QString("triangle %1").arg(i)));
        QCOMPARE(rec[i].colour().rgb(), dark.rgb());
    }
    // After the triangles, four outline lines trace the old square corner to corner.
    QVERIFY(isLine(rec[4], C1, C2, rec[4].colour()));
    QVERIFY(isLine(rec[5], C2, C3, rec[5].colour()));
    QVERIFY(isLine(rec[6], C3, C4, rec[6].colour()));
    QVERIFY(isLine(rec[7], C4, C1, rec[7].colour()));
    for (size_t i = 4; i < 8; ++i)
        QCOMPARE(rec[i].colour().rgb(), grey.rgb());
}

void TestColorfulVoid::weightSetsTheShrink_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("W");

    QTest::newRow("silence") << 0.0 << 30.0;
    QTest::newRow("10000, upper clamp") << 10000.0 << 30.0;
    // Above 10000 and below 200000, W is 15 + 15·(level − 10000)/190000; 105000 gives 15 +
    // 15·95000/190000 = 22.5.
    QTest::newRow("10001, just above 15") << 10001.0 << 15 + 15.0 / 190000;
    QTest::newRow("105000, middle") << 105000.0 << 22.5;
    QTest::newRow("199999, just below 30") << 199999.0 << 30 - 15.0 / 190000;
    QTest::newRow("200000, lower clamp") << 200000.0 << 15.0;
    QTest::newRow("loud") << 1e7 << 15.0;
}

// The first step moves every corner 1/(W + 1) of the way towards the corner before it.
void TestColorfulVoid::weightSetsTheShrink()
{
    QFETCH(double, level);
    QFETCH(double, W);

    VoidState s;
    std::vector<BrushTriangle> store;
    RenderList rl;
    colorfulVoid(s, store, {100}, level, rl);

    // Moving (1, 1) towards (−1, 1) by 2/(W + 1) leaves x = 1 − 2/(W + 1) = (W − 1)/(W + 1); the
    // other corners follow by symmetry.
    const double a = (W - 1) / (W + 1);
    const BrushPoint expected[4] = {{a, 1}, {1, -a}, {-a, -1}, {-1, a}};
    for (int i = 0; i < 4; ++i) {
        // Compared within 1e-13 rather than exactly, since W between the clamps comes from a
        // division.
        QVERIFY2(std::fabs(s.corners[size_t(i)].x - expected[i].x) < 1e-13 &&
                     std::fabs(s.corners[size_t(i)].y - expected[i].y) < 1e-13,
                 qPrintable(QString("corner %1: %2, %3")
                                .arg(i + 1)
                                .arg(s.corners[size_t(i)].x, 0, 'g', 17)
                                .arg(s.corners[size_t(i)].y, 0, 'g', 17)));
    }
}

void TestColorfulVoid::colours_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("hue");
    QTest::addColumn<QRgb>("triangleRgb");

    QTest::newRow("capped entry") << 0.0 << 0 << qRgb(130, 0, 0);
    // Hue is int(f × 10) mod 360. For 440.25 that is 4402, and 4402 − 12·360 = 82. For 8500 it is
    // 85000 mod 360 = 40, and 12.39 gives 123.9, truncated to 123.
    QTest::newRow("440.25 Hz, 4402 wraps") << 440.25 << 82 << QColor::fromHsv(82, 255, 130).rgb();
    QTest::newRow("36 Hz, exactly 360") << 36.0 << 0 << qRgb(130, 0, 0);
    QTest::newRow("8500 Hz") << 8500.0 << 40 << QColor::fromHsv(40, 255, 130).rgb();
    QTest::newRow("12.39 Hz truncates") << 12.39 << 123 << QColor::fromHsv(123, 255, 130).rgb();
}

void TestColorfulVoid::colours()
{
    QFETCH(double, f);
    QFETCH(int, hue);
    QFETCH(QRgb, triangleRgb);

    VoidState s;
    std::vector<BrushTriangle> store;
    RenderList rl;
    colorfulVoid(s, store, {f, 0}, 0, rl);
    const auto rec = recordsOf(rl);
    // The record keeps the 8-bit colour that gets painted, the hue's own.
    QCOMPARE(rec[0].rgba, QColor::fromHsv(hue, 255, 130, 255).rgba());
    QCOMPARE(rec[0].colour().rgb(), triangleRgb);
    QCOMPARE(rec[4].colour().rgb(), qRgb(200, 200, 200));
    QCOMPARE(rec[4].colour().alpha(), 255);
}

void TestColorfulVoid::growingThenReplay_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("growingSteps");

    // Growing calls before the first replay, for levels at each clamp; every one adds four
    // triangles to the store.
    QTest::newRow("W 30") << 0.0 << 104;
    QTest::newRow("W 15") << 500000.0 << 54;
}

// n growing steps of eight records each, then replays of twelve that walk groups 0 to n - 2 and
// start again at group 0, each in the colours of its own chunk.
void TestColorfulVoid::growingThenReplay()
{
    QFETCH(double, level);
    QFETCH(int, growingSteps);

    VoidState s;
    std::vector<BrushTriangle> store;
    int chunk = 0;
    const auto freq = [](int c) { return 7.3 * c; };
    for (; chunk < growingSteps; ++chunk) {
        RenderList rl;
        colorfulVoid(s, store, {freq(chunk)}, level, rl);
        QCOMPARE(int(recordsOf(rl).size()), 8);
    }
    QCOMPARE(int(store.size()), 4 * growingSteps);
    const std::vector<BrushTriangle> grown = store;
    const auto corners = s.corners;

    // Runs n + 1 replays, so the walk passes group n − 2 and wraps once back to group 0.
    for (int r = 0; r <= growingSteps; ++r, ++chunk) {
        RenderList rl;
        const double f = freq(chunk);
        colorfulVoid(s, store, {f}, level, rl);
        // With n = 104, replays r = 0 to 102 walk groups 0 to 102 and r = 103 is group 0 again.
        // replayCounter therefore reads group + 1, which is 1 after the wrap.
        const int group = r < growingSteps - 1 ? r : r - (growingSteps - 1);
        QCOMPARE(s.replayCounter, static_cast<long long>(group + 1));

        const auto rec = recordsOf(rl);
        QCOMPARE(int(rec.size()), 12);
        for (int q = 0; q < 4; ++q) {
            const BrushTriangle &t = grown[size_t(4 * group + q)];
            // Each stored triangle gives three records: the filled triangle, then lines from its
            // first point to its second and to its third.
            const size_t i = size_t(3 * q);
            QVERIFY2(isTriangle(rec[i], t, triCol(f)), qPrintable(QString("replay %1, triangle %2").arg(r).arg(q)));
            QVERIFY(isLine(rec[i + 1], t[0], t[1], lineCol(f)));
            QVERIFY(isLine(rec[i + 2], t[0], t[2], lineCol(f)));
        }
    }
    // Replays only read the store and corners, so both must be unchanged.
    QVERIFY(store == grown);
    QVERIFY(s.corners == corners);
}

QTEST_MAIN(TestColorfulVoid)
#include "test_colorful_void.moc"
