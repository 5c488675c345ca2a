/*
 * Tests the Triangle Stacker brush one chunk at a time. The first call draws a fixed seed triangle
 * and opens its three sides as edges. Each later chunk takes an open edge, stands a new triangle
 * on it whose height grows with the level, and leaves the new triangle's two other sides open. An
 * edge is dropped when its apex leaves the box, cannot be found, or would make a triangle that
 * crosses the mesh. Once no edge is open, chunks replay the stored triangles in order and wrap
 * back to the seed. The Stacker helper owns one state, mesh, edge list, random source and render
 * list, so each test drives the real function and reads back what was painted.
 */
#include "brush/RandomSource.h"
#include "brush/TriangleStacker.h"
#include "model/RenderList.h"
#include "support/BrushEasel.h"

#include <QtTest>

#include <cmath>
#include <limits>

// These declarations let the types travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(BrushPoint)
Q_DECLARE_METATYPE(BrushTriangle)
Q_DECLARE_METATYPE(std::vector<BrushTriangle>)

namespace {

const double h = 0.04330127018922193; // sqrt(3)/40
// The seed triangle is equilateral and centred on the origin, with circumradius 0.05: P1 is
// straight up, and P2 and P3 sit at 0.05·(±√3/2, −1/2), which is where h comes from.
const BrushPoint P1{0, 0.05}, P2{h, -0.025}, P3{-h, -0.025};

// A stacked triangle's colour for a hue, as its record keeps it: the 8-bit colour that gets painted.
QRgb stackerColour(int hue)
{
    // Saturation 255, value 130 and full alpha, so hue 0 gives qRgb(130, 0, 0), as the seedColour
    // test also checks.
    return QColor::fromHsv(hue, 255, 130, 255).rgba();
}
const BrushTriangle seedTriangle{P1, P2, P3};

// One Triangle Stacker state with its own picture, driven chunk by chunk.
struct Stacker {
    // s carries firstCall and replayIndex from one chunk to the next; triangles is the store that
    // replay walks, and edges is the list of sides still open.
    StackerState s;
    std::vector<BrushTriangle> triangles;
    std::vector<BrushEdge> edges;
    RandomSource random;
    RenderList rl;

    // firstCall keeps its default here, so the first step draws the seed.
    explicit Stacker(std::uint64_t seed = 1) { random.seed(seed); }

    // After the seed call, with the given open edges and stored triangles.
    Stacker(std::vector<BrushTriangle> t, std::vector<BrushEdge> e, std::uint64_t seed = 1)
        : triangles(std::move(t)), edges(std::move(e))
    {
        // Clearing firstCall skips the seed step, so the first chunk works directly on the given
        // triangles and edges.
        s.firstCall = false;
        random.seed(seed);
    }

    // f is the chunk's frequency and sets the colour; level is its loudness and sets the new
    // triangle's height.
    void step(double f, double level) { triangleStacker(s, triangles, edges, {f, 0}, level, random, rl); }

    // This returns every record painted so far, so the counts in the tests add up over all chunks.
    std::vector<ShapeRecord> records() const { return recordsOf(rl); }
};

BrushTriangle tri(BrushPoint a, BrushPoint b, BrushPoint c)
{
    // tri and edge build the aggregates inside QTest data rows, where nested braces would not pass
    // through the << chain.
    return {a, b, c};
}

BrushEdge edge(BrushPoint a, BrushPoint b)
{
    return {a, b};
}

// The record's first six geometry values are read as three x, y pairs in vertex order.
BrushTriangle vertices(const ShapeRecord &r)
{
    const auto &g = r.geometry;
    return {BrushPoint{g[0], g[1]}, BrushPoint{g[2], g[3]}, BrushPoint{g[4], g[5]}};
}

QString show(const BrushPoint &p)
{
    // Seventeen significant digits print a double exactly, so a failure message shows the apex
    // that was really computed.
    return QString("(%1, %2)").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17);
}

} // namespace

class TestTriangleStacker : public QObject {
    Q_OBJECT

private slots:
    void firstCallDrawsTheSeed();
    void seedColour_data();
    void seedColour();
    void apexOnTheOnlyOpenEdge_data();
    void apexOnTheOnlyOpenEdge();
    void validPoint_data();
    void validPoint();
    void validTriangle_data();
    void validTriangle();
    void apexOutsideTheBoxDropsTheEdge_data();
    void apexOutsideTheBoxDropsTheEdge();
    void degenerateEdgeIsDropped_data();
    void degenerateEdgeIsDropped();
    void everyEdgeRefusedDrawsNothing();
    void replayWalksTheStore();
    void replayStartsWithTheSeedOnceEdgesRunOut();
    void grownMeshNeverCrossesItself();
};

// At any frequency the first chunk draws only the seed, whatever the level.
void TestTriangleStacker::firstCallDrawsTheSeed()
{
    Stacker st;
    st.step(440, 500000);

    QVERIFY(!st.s.firstCall);
    const std::vector<BrushEdge> edges{{P1, P2}, {P2, P3}, {P3, P1}};
    QVERIFY(st.edges == edges);
    QVERIFY(st.triangles == std::vector<BrushTriangle>{seedTriangle});
    const auto rec = st.records();
    QCOMPARE(int(rec.size()), 1);
    QCOMPARE(rec[0].kind, int(Triangle));
    QVERIFY(rec[0].fill);
    QVERIFY(vertices(rec[0]) == seedTriangle);
    // 440 × 10 = 4400, and 4400 mod 360 = 80.
    QCOMPARE(rec[0].rgba, stackerColour(80));
}

void TestTriangleStacker::seedColour_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("hue");

    // The rows fit hue = int(f × 10) mod 360. For example, 8500 gives 85000 − 236 × 360 = 40, 36
    // gives exactly 360 and so 0, and 12.39 gives 123.9, which truncates to 123.
    QTest::newRow("capped entry") << 0.0 << 0;
    QTest::newRow("36 Hz gives 360") << 36.0 << 0;
    QTest::newRow("440 Hz gives 4400") << 440.0 << 80;
    QTest::newRow("8500 Hz gives 85000") << 8500.0 << 40;
    QTest::newRow("fraction truncates") << 12.39 << 123;
}

void TestTriangleStacker::seedColour()
{
    QFETCH(double, f);
    QFETCH(int, hue);

    Stacker st;
    st.step(f, 0);
    QCOMPARE(st.records().at(0).rgba, stackerColour(hue));
    // Hue 0 has its colour written out as well, so a wrong hue formula cannot hide behind
    // stackerColour being wrong in the same way.
    if (hue == 0)
        QCOMPARE(st.records().at(0).rgba, qRgb(130, 0, 0));
}

void TestTriangleStacker::apexOnTheOnlyOpenEdge_data()
{
    QTest::addColumn<BrushPoint>("A");
    QTest::addColumn<BrushPoint>("B");
    QTest::addColumn<double>("level");
    QTest::addColumn<BrushPoint>("apex");

    // In each row the apex is the edge midpoint moved outward from the owner triangle by the
    // height. For (P2, P3) the midpoint is (0, −0.025), so height 0.02 gives y = −0.045. The
    // heights run linearly from 0.02 at level 10000 (and below) to 0.08 at 200000 (and above):
    // 105000 is halfway and gives 0.05.
    QTest::newRow("(P2, P3), level 10000, height 0.02") << P2 << P3 << 10000.0 << BrushPoint{0, -0.045};
    // The midpoint of (P1, P2) is (h/2, 0.0125), which lies 0.025 from the centre in direction
    // (√3/2, 1/2). Adding 0.02 along that direction gives (0.0389711…, 0.0225).
    QTest::newRow("(P1, P2), quiet, height 0.02") << P1 << P2 << 0.0 << BrushPoint{0.03897114317029974, 0.0225};
    QTest::newRow("(P2, P3), level 105000, height 0.05") << P2 << P3 << 105000.0 << BrushPoint{0, -0.075};
    QTest::newRow("(P2, P3), level 200000, height 0.08") << P2 << P3 << 200000.0 << BrushPoint{0, -0.105};
    // Level 1e7 is capped at the top height of 0.08, so the apex sits 0.025 + 0.08 from the centre
    // along the direction from the centre through the midpoint of (P3, P1).
    QTest::newRow("(P3, P1), loud, height 0.08")
        << P3 << P1 << 1e7 << BrushPoint{-(0.025 + 0.08) * std::sqrt(3.0) / 2, (0.025 + 0.08) / 2};
}

// With a single open edge every seed of the random source picks it; the new triangle stands on it
// and leaves its two new sides open.
void TestTriangleStacker::apexOnTheOnlyOpenEdge()
{
    QFETCH(BrushPoint, A);
    QFETCH(BrushPoint, B);
    QFETCH(double, level);
    QFETCH(BrushPoint, apex);

    // Several seeds are tried so that the result cannot depend on the random draw.
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        Stacker st({seedTriangle}, {{A, B}}, seed);
        st.step(100, level);

        QCOMPARE(int(st.triangles.size()), 2);
        const BrushTriangle &t = st.triangles[1];
        // The new triangle keeps the edge's endpoints in their order as its first two vertices,
        // and the apex comes third.
        QVERIFY(t[0] == A && t[1] == B);
        const BrushPoint P = t[2];
        QVERIFY2(std::fabs(P.x - apex.x) < 1e-15 && std::fabs(P.y - apex.y) < 1e-15, qPrintable(show(P)));

        // The used edge is gone and exactly the two new sides, each ending at the apex, are open
        // in this order.
        QVERIFY((st.edges == std::vector<BrushEdge>{{A, P}, {B, P}}));
        const auto rec = st.records();
        QCOMPARE(int(rec.size()), 1);
        QVERIFY(rec[0].fill);
        QVERIFY(vertices(rec[0]) == t);
    }
}

void TestTriangleStacker::validPoint_data()
{
    QTest::addColumn<BrushPoint>("point");
    QTest::addColumn<bool>("valid");

    // The box is closed on [−1, 1] along both axes, so its boundary and corners count as inside.
    // NaN fails every comparison and is refused.
    QTest::newRow("centre") << BrushPoint{0, 0} << true;
    QTest::newRow("x exactly 1") << BrushPoint{1.0, 0.3} << true;
    QTest::newRow("y exactly -1") << BrushPoint{-0.3, -1.0} << true;
    QTest::newRow("corner (-1, 1)") << BrushPoint{-1, 1} << true;
    QTest::newRow("x 1.0000001") << BrushPoint{1.0000001, 0} << false;
    QTest::newRow("x -1.0000001") << BrushPoint{-1.0000001, 0} << false;
    QTest::newRow("y 1.0000001") << BrushPoint{0, 1.0000001} << false;
    QTest::newRow("y -1.0000001") << BrushPoint{0, -1.0000001} << false;
    QTest::newRow("not a number") << BrushPoint{std::numeric_limits<double>::quiet_NaN(), 0} << false;
}

void TestTriangleStacker::validPoint()
{
    QFETCH(BrushPoint, point);
    QFETCH(bool, valid);
    QCOMPARE(isValidPoint(point), valid);
}

void TestTriangleStacker::validTriangle_data()
{
    QTest::addColumn<std::vector<BrushTriangle>>("built");
    QTest::addColumn<BrushTriangle>("candidate");
    QTest::addColumn<bool>("valid");

    const BrushPoint o{0, 0}, x{0.5, 0}, y{0, 0.5};
    const std::vector<BrushTriangle> one{tri(o, x, y)};
    // In these rows a candidate is refused only when one of its sides crosses a side of a built
    // triangle. Sides that touch at a shared endpoint do not count, as the rows for a shared edge
    // and a shared vertex show.
    QTest::newRow("shares an edge") << one << tri(x, y, {0.5, 0.5}) << true;
    QTest::newRow("shares one vertex") << one << tri(x, {0.9, 0.1}, {0.9, -0.3}) << true;
    QTest::newRow("apart") << one << tri({0.6, 0.6}, {0.9, 0.6}, {0.6, 0.9}) << true;
    QTest::newRow("crosses") << one << tri({0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}) << false;
    QTest::newRow("shares a vertex, another side crosses")
        << one << tri(x, {-0.2, 0.2}, {-0.2, -0.2}) << false;
    // Every built triangle is checked, not only the first.
    QTest::newRow("crosses the second of two built")
        << std::vector<BrushTriangle>{tri(o, x, y), tri({-0.5, -0.5}, {-0.1, -0.5}, {-0.5, -0.1})}
        << tri({-0.4, -0.4}, {-0.4, -0.9}, {-0.9, -0.4}) << false;
    QTest::newRow("nothing built") << std::vector<BrushTriangle>{} << tri(o, x, y) << true;
}

void TestTriangleStacker::validTriangle()
{
    QFETCH(std::vector<BrushTriangle>, built);
    QFETCH(BrushTriangle, candidate);
    QFETCH(bool, valid);
    QCOMPARE(isValidTriangle(candidate, built), valid);
}

void TestTriangleStacker::apexOutsideTheBoxDropsTheEdge_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("placed");

    // The apex lands near x = 0.95 + height.
    QTest::newRow("height 0.02 stays inside") << 0.0 << true;
    // The owner lies to the left of the edge at x = 0.95, so the apex goes right. Height 0.02 puts
    // it at x = 0.97, while 0.08 puts it at 1.03, outside the box.
    QTest::newRow("height 0.08 leaves the box") << 200000.0 << false;
}

void TestTriangleStacker::apexOutsideTheBoxDropsTheEdge()
{
    QFETCH(double, level);
    QFETCH(bool, placed);

    const BrushPoint A{0.95, 0.1}, B{0.95, -0.1};
    const BrushTriangle owner{A, B, {0.5, 0}};
    Stacker st({owner}, {{A, B}});
    st.step(100, level);

    QCOMPARE(int(st.records().size()), placed ? 1 : 0);
    QCOMPARE(int(st.triangles.size()), placed ? 2 : 1);
    // A refused edge is removed without replacement, so after this single edge is refused nothing
    // is open.
    QCOMPARE(int(st.edges.size()), placed ? 2 : 0);
    if (placed)
        QVERIFY(std::fabs(st.triangles[1][2].x - 0.97) < 1e-12);
}

void TestTriangleStacker::degenerateEdgeIsDropped_data()
{
    QTest::addColumn<BrushTriangle>("owner");
    QTest::addColumn<BrushPoint>("A");
    QTest::addColumn<BrushPoint>("B");
    QTest::addColumn<double>("level");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The edge's endpoints match no stored triangle, so there is no owner to place the apex
    // against.
    QTest::newRow("no triangle holds the edge") << seedTriangle << BrushPoint{0.5, 0.5} << BrushPoint{0.6, 0.6}
                                                << 0.0;
    // (T1, T2) is vertical, so (T0, T1) and (T2, T0) are used, and (T2, T0) is horizontal.
    const BrushTriangle rightAngle = tri({0, 0}, {0.125, 0.125}, {0.125, 0});
    QTest::newRow("axis-parallel edge among the two") << rightAngle << rightAngle[0] << rightAngle[1] << 0.0;
    const BrushTriangle flat = tri({0, 0}, {0.25, 0.125}, {0.5, 0.25});
    // All three points lie on one line, so the sides are parallel and there is no circumcentre.
    QTest::newRow("parallel edges") << flat << flat[0] << flat[2] << 0.0;
    // Right angle at T1 over the diameter (T0, T2): the circumcentre is the edge's midpoint.
    const BrushTriangle thales = tri({-0.3125, 0}, {0.1875, 0.25}, {0.3125, 0});
    // The apex direction comes from the circumcentre to the edge midpoint; when the two coincide,
    // that direction is zero.
    QTest::newRow("midpoint on the circumcentre") << thales << thales[0] << thales[2] << 0.0;
    QTest::newRow("level not a number") << seedTriangle << P2 << P3 << nan;
}

// Where the apex cannot be found the edge is dropped like a refused one; the chunk draws nothing
// and the next one replays.
void TestTriangleStacker::degenerateEdgeIsDropped()
{
    QFETCH(BrushTriangle, owner);
    QFETCH(BrushPoint, A);
    QFETCH(BrushPoint, B);
    QFETCH(double, level);

    Stacker st({owner}, {{A, B}});
    st.step(100, level);
    QVERIFY(st.edges.empty());
    QCOMPARE(int(st.triangles.size()), 1);
    QVERIFY(st.records().empty());

    // With no edge left, the second chunk replays the stored triangle, which is the owner.
    st.step(100, level);
    const auto rec = st.records();
    QCOMPARE(int(rec.size()), 1);
    QVERIFY(vertices(rec[0]) == owner);
}

void TestTriangleStacker::everyEdgeRefusedDrawsNothing()
{
    const BrushPoint A{0.95, 0.1}, B{0.95, -0.1};
    const BrushTriangle owner{A, B, {0.5, 0}};
    // Both directions of the box edge are refused at height 0.08 (x reaches 1.03), and the middle
    // edge has no owner, so one chunk uses up all three.
    Stacker st({owner}, {edge(A, B), edge({0.5, 0.5}, {0.6, 0.6}), edge(B, A)});
    st.step(100, 1e6);
    QVERIFY(st.edges.empty());
    QVERIFY(st.records().empty());
    // Dropping edges does not move the replay position, so the next chunk replays from the start
    // of the store.
    QCOMPARE(st.s.replayIndex, 0LL);

    st.step(100, 1e6);
    QCOMPARE(int(st.records().size()), 1);
}

void TestTriangleStacker::replayWalksTheStore()
{
    const std::vector<BrushTriangle> built{
        seedTriangle, tri(P2, P3, {0, -0.045}), tri(P1, P2, {0.03897114317029974, 0.0225})};
    Stacker st(built, {});
    // A frequency of 36c + 1 gives 360c + 10, so every chunk's hue is 10. This shows that the
    // replayed colour comes from the current chunk and not from the triangle's first drawing.
    for (int c = 0; c < 7; ++c)
        st.step(36.0 * c + 1, 0);

    const auto rec = st.records();
    QCOMPARE(int(rec.size()), 7);
    for (int c = 0; c < 7; ++c) {
        QVERIFY2(vertices(rec[size_t(c)]) == built[size_t(c % 3)], qPrintable(QString("chunk %1").arg(c)));
        QVERIFY(rec[size_t(c)].fill);
        QCOMPARE(rec[size_t(c)].rgba, stackerColour((360 * c + 10) % 360)); // the replaying chunk's colour
    }
    // Seven replays over three stored triangles wrap twice and stop at 7 mod 3 = 1.
    QCOMPARE(st.s.replayIndex, 1LL);
    QVERIFY(st.triangles == built);
}

void TestTriangleStacker::replayStartsWithTheSeedOnceEdgesRunOut()
{
    Stacker st(7);
    int chunk = 0;
    // Quiet and loud chunks alternate so that both the smallest and largest heights are used. The
    // 20000 cap only stops the loop from running forever if the edges never run out.
    for (; chunk < 20000 && (st.s.firstCall || !st.edges.empty()); ++chunk)
        st.step(chunk, chunk % 2 ? 250000.0 : 0.0);
    QVERIFY(st.edges.empty());
    const std::vector<BrushTriangle> built = st.triangles;
    QVERIFY(built.size() > 20);

    const size_t before = st.records().size();
    // built.size() + 1 chunks walk the whole store once and then one more, so the last one shows
    // the wrap back to index 0, the seed.
    for (size_t i = 0; i <= built.size(); ++i)
        st.step(100, 0);
    const auto rec = st.records();
    QCOMPARE(rec.size(), before + built.size() + 1);
    for (size_t i = 0; i < built.size(); ++i)
        QVERIFY2(vertices(rec[before + i]) == built[i], qPrintable(QString("replay %1").arg(i)));
    QVERIFY(vertices(rec.back()) == seedTriangle);
}

// Whatever the random choices and heights, built triangles only ever meet at shared vertices and
// stay inside the box.
void TestTriangleStacker::grownMeshNeverCrossesItself()
{
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        Stacker st(seed);
        for (int c = 0; c < 300; ++c) {
            const size_t before = st.triangles.size();
            // The level cycles through 0 to 220000 in steps of 10000, so heights below, inside and
            // above the ramp all occur. At most one triangle is added per chunk.
            st.step(c * 13.7, double((c * 37 + int(seed) * 11) % 23) * 10000);
            QVERIFY(st.triangles.size() <= before + 1);
        }
        const auto &t = st.triangles;
        // Messages are built only on failure: this loop runs millions of checks.
        for (const BrushTriangle &tri : t)
            for (const BrushPoint &p : tri)
                if (!isValidPoint(p))
                    QFAIL(qPrintable(QString("seed %1: vertex %2").arg(seed).arg(show(p))));
        for (size_t i = 0; i < t.size(); ++i)
            for (size_t j = i + 1; j < t.size(); ++j)
                for (size_t a = 0; a < 3; ++a)
                    for (size_t b = 0; b < 3; ++b) {
                        const BrushPoint &a0 = t[i][a], &a1 = t[i][(a + 1) % 3];
                        const BrushPoint &b0 = t[j][b], &b1 = t[j][(b + 1) % 3];
                        // Sides that share an endpoint meet there by construction, so only sides
                        // with four distinct endpoints are tested for crossing.
                        if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1)
                            continue;
                        if (intersect(a0, a1, b0, b1))
                            QFAIL(qPrintable(QString("seed %1: triangles %2 and %3 cross").arg(seed).arg(i).arg(j)));
                    }
    }
}

QTEST_MAIN(TestTriangleStacker)
#include "test_triangle_stacker.moc"
