// Vortex, Illuminate Snake and the colour ring, driven through the brush as a run drives them.
#include "brush/IlluminateSnake.h"
#include "brush/PaintBrush.h"
#include "brush/Vortex.h"
#include "support/BrushEasel.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <vector>

// Lets a FrequencyList go in a QTest data column. In the rows below, each inner brace list is one
// chunk, holding one value per channel.
Q_DECLARE_METATYPE(FrequencyList)

namespace {

// Angle unit the vortex keeps in its state. vortexSize compares it bit for bit with COMPARE_EXACT,
// so this literal must match the vortex's own exactly.
constexpr double angleUnit = 3.14159265359;
// Tolerance for points and radii. near() passes only when the difference is strictly smaller than
// this.
constexpr double exact = 1e-12;

// c(k) = 0.5 - 2k / 11 as the doubles a run uses.
const std::array<double, 11> starFactors{0.5,
                                         0.3181818181818182,
                                         0.13636363636363635,
                                         -0.045454545454545414,
                                         -0.2272727272727273,
                                         -0.40909090909090906,
                                         -0.5909090909090908,
                                         -0.7727272727272727,
                                         -0.9545454545454546,
                                         -1.1363636363636365,
                                         -1.3181818181818181};

// Alpha of glow circle i, whose radius is the glow radius over i + 1, so smaller circles are more
// opaque. Each value is 255 * (i + 1) / 10 truncated: circle 2 gets 76.5, giving 76, and circle 9
// gets exactly 255.
const std::array<int, 10> glowAlphas{25, 51, 76, 102, 127, 153, 178, 204, 229, 255};

bool near(double a, double b, double tolerance = exact)
{
    return std::abs(a - b) < tolerance;
}

} // namespace

// Drives the vortex brush (select 7) and the snake brush (select 8) through a BrushEasel, one
// chunk per draw, and reads back the recorded shapes and the brush state. vortexSize alone calls
// vortex() directly with a state it sets up itself.
class VortexSnakeTest : public QObject {
    Q_OBJECT

private slots:
    void colourRing_data();
    void colourRing();

    void vortexColour_data();
    void vortexColour();
    void vortexStarOrder();
    void vortexSize_data();
    void vortexSize();
    void vortexSwitchesDirection();

    void snakeColours_data();
    void snakeColours();
    void snakeGlow_data();
    void snakeGlow();
    void snakeMonoDrawsHeadTwoOnlyWhenCapped();
    void snakePathRadiiSettle();
};

void VortexSnakeTest::colourRing_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // The ring runs from 0 to 1530 in six legs of 255, each moving one component: blue rises to
    // magenta, red falls to blue, green rises to cyan, blue falls to green, red rises to yellow,
    // green falls back to red. For example, 300 is 45 into the second leg, so red is 255 - 45 =
    // 210.
    QTest::newRow("0 red") << 0 << 255 << 0 << 0;
    QTest::newRow("100") << 100 << 255 << 0 << 100;
    QTest::newRow("255 magenta") << 255 << 255 << 0 << 255;
    QTest::newRow("300") << 300 << 210 << 0 << 255;
    QTest::newRow("510 blue") << 510 << 0 << 0 << 255;
    QTest::newRow("600") << 600 << 0 << 90 << 255;
    QTest::newRow("765 cyan") << 765 << 0 << 255 << 255;
    QTest::newRow("900") << 900 << 0 << 255 << 120;
    QTest::newRow("1020 green") << 1020 << 0 << 255 << 0;
    QTest::newRow("1100") << 1100 << 80 << 255 << 0;
    QTest::newRow("1275 yellow") << 1275 << 255 << 255 << 0;
    QTest::newRow("1400") << 1400 << 255 << 130 << 0;
    QTest::newRow("1530 red") << 1530 << 255 << 0 << 0;
    // Anything outside 0..1530, both int extremes included, gives black rather than wrapping round
    // the ring.
    QTest::newRow("-1 black") << -1 << 0 << 0 << 0;
    QTest::newRow("1531 black") << 1531 << 0 << 0 << 0;
    QTest::newRow("INT_MIN black") << INT_MIN << 0 << 0 << 0;
    QTest::newRow("INT_MAX black") << INT_MAX << 0 << 0 << 0;
}

void VortexSnakeTest::colourRing()
{
    QFETCH(int, value);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    // Components come back in red, green, blue order.
    const std::array<int, 3> rgb = getRBG(value);
    QCOMPARE(rgb[0], red);
    QCOMPARE(rgb[1], green);
    QCOMPARE(rgb[2], blue);
}

void VortexSnakeTest::vortexColour_data()
{
    QTest::addColumn<FrequencyList>("entries");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // The colour follows the ratio of the chunk's first value to the largest first value seen so
    // far, this chunk included. Equal gives magenta, half gives blue and zero gives cyan. A chunk
    // that raises the maximum is itself the maximum, so it is magenta.
    QTest::newRow("first chunk is the maximum") << FrequencyList{{440}} << 255 << 0 << 255;
    QTest::newRow("a quarter of the maximum") << FrequencyList{{440}, {110}} << 0 << 127 << 255;
    QTest::newRow("half the maximum") << FrequencyList{{440}, {220}} << 0 << 0 << 255;
    QTest::newRow("three quarters") << FrequencyList{{440}, {330}} << 127 << 0 << 255;
    QTest::newRow("0 Hz under a maximum") << FrequencyList{{440}, {0, 0}} << 0 << 255 << 255;
    QTest::newRow("new maximum") << FrequencyList{{440}, {880}} << 255 << 0 << 255;
    // While no positive value has been seen the colour is blue. The first positive value after
    // that becomes the maximum and is magenta.
    QTest::newRow("no maximum yet") << FrequencyList{{0, 0}} << 0 << 0 << 255;
    QTest::newRow("first positive after 0 Hz") << FrequencyList{{0, 0}, {300}} << 255 << 0 << 255;
    // Only the first channel feeds the ratio: 9000 in the second channel does not become the
    // maximum, so 110 against 440 still gives the quarter colour.
    QTest::newRow("second channel ignored") << FrequencyList{{440, 9000}, {110, 50}} << 0 << 127 << 255;
}

void VortexSnakeTest::vortexColour()
{
    QFETCH(FrequencyList, entries);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    // A fresh easel per row, so no maximum carries over from another row.
    BrushEasel e;
    e.select(7);
    // Chunk i is draw number i at level 0, a level that leaves the vortex size unchanged (see
    // vortexSize).
    for (std::size_t i = 0; i < entries.size(); ++i)
        e.brush.draw(entries[i], int(i), 0);

    const auto recs = e.records();
    // Each draw adds eleven line records, so only the last eleven belong to the final chunk.
    QCOMPARE(recs.size(), entries.size() * 11);
    for (std::size_t i = recs.size() - 11; i < recs.size(); ++i)
        COMPARE_RGBA(recs[i].colour(), red, green, blue, 255);
}

void VortexSnakeTest::vortexStarOrder()
{
    BrushEasel e;
    e.select(7);
    // On the first draw the star has radius 0.1 and is turned by 0.1.
    e.brush.draw({440}, 0, 0);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(11));

    std::array<QPointF, 11> p;
    for (int k = 0; k < 11; ++k) {
        // Point P(k+1) sits at angle angleUnit * c(k) + 0.1 on a circle of radius 0.1.
        const double a = angleUnit * starFactors[k] + 0.1;
        p[k] = QPointF(0.1 * std::cos(a), 0.1 * std::sin(a));
    }
    // P1-P6, P6-P11, P11-P5, P5-P10, P10-P4, P4-P9, P9-P3, P3-P8, P8-P2, P2-P7, P7-P1.
    const std::array<int, 12> path{1, 6, 11, 5, 10, 4, 9, 3, 8, 2, 7, 1};
    // The path steps five points at a time, modulo 11 (6 + 5 = 11, then 11 + 5 - 11 = 5), so the
    // eleven lines close back on P1 and form a star.
    for (int j = 0; j < 11; ++j) {
        const ShapeRecord &line = recs[j];
        QCOMPARE(line.kind, int(Line));
        const QPointF from = p[path[j] - 1];
        const QPointF to = p[path[j + 1] - 1];
        // The failure message carries j, which tells which line broke.
        QVERIFY2(near(line.geometry[0], from.x()) && near(line.geometry[1], from.y()), qPrintable(QString::number(j)));
        QVERIFY2(near(line.geometry[2], to.x()) && near(line.geometry[3], to.y()), qPrintable(QString::number(j)));
    }
    // P1 on top, turned by the initial 0.1.
    QVERIFY(near(std::atan2(recs[0].geometry[1], recs[0].geometry[0]), angleUnit * 0.5 + 0.1));
}

void VortexSnakeTest::vortexSize_data()
{
    QTest::addColumn<bool>("growing");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("radiusAfter");
    QTest::addColumn<bool>("growingAfter");

    // A level up to 10000 leaves the radius alone. Above it, the factor moves linearly up to x1.3
    // when growing, or down to x0.7 when shrinking, at 200000, and stays there for higher levels.
    // 105000 is halfway, so 0.1 x 1.15 = 0.115 and 0.5 x 0.85 = 0.425.
    QTest::newRow("quiet keeps size") << true << 0.1 << 5000.0 << 0.1 << true;
    QTest::newRow("10000 keeps size") << true << 0.1 << 10000.0 << 0.1 << true;
    QTest::newRow("grow halfway") << true << 0.1 << 105000.0 << 0.115 << true;
    QTest::newRow("grow full") << true << 0.1 << 200000.0 << 0.13 << true;
    QTest::newRow("grow capped") << true << 0.1 << 900000.0 << 0.13 << true;
    // Growing flips to shrinking once the new radius passes 1 (0.95 x 1.3 = 1.235), and the radius
    // is not pulled back to 1. At 0.91 the vortex keeps growing, and a radius of exactly 1, left
    // unchanged by a quiet level, does not flip.
    QTest::newRow("grow past 1 overshoots") << true << 0.95 << 250000.0 << 1.235 << false;
    QTest::newRow("grow to 0.91") << true << 0.7 << 200000.0 << 0.91 << true;
    QTest::newRow("exactly 1 still grows") << true << 1.0 << 5000.0 << 1.0 << true;
    QTest::newRow("shrink halfway") << false << 0.5 << 105000.0 << 0.425 << false;
    QTest::newRow("shrink full") << false << 0.2 << 200000.0 << 0.14 << false;
    // Shrinking flips to growing once the radius falls below 0.1 (0.12 x 0.7 = 0.084). A radius of
    // exactly 0.1, left unchanged by a quiet level, keeps shrinking.
    QTest::newRow("shrink below 0.1") << false << 0.12 << 200000.0 << 0.084 << true;
    QTest::newRow("quiet keeps shrinking size") << false << 0.5 << 10000.0 << 0.5 << false;
    QTest::newRow("exactly 0.1 still shrinks") << false << 0.1 << 5000.0 << 0.1 << false;
}

void VortexSnakeTest::vortexSize()
{
    QFETCH(bool, growing);
    QFETCH(double, radius);
    QFETCH(double, level);
    QFETCH(double, radiusAfter);
    QFETCH(bool, growingAfter);

    // Only growing and radius are set; the other fields keep the state's defaults. Turn starts at
    // 0.1, as the expected 0.1 + 0.03 shows.
    VortexState s;
    s.growing = growing;
    s.radius = radius;
    RenderList rl;
    vortex(s, {440}, level, rl);

    QVERIFY(near(s.radius, radiusAfter));
    QCOMPARE(s.growing, growingAfter);
    // Every call turns the star by 0.03, whatever the level.
    COMPARE_EXACT(s.turn, 0.1 + 0.03);
    QVERIFY(!s.firstCall);
    COMPARE_EXACT(s.angleUnit, angleUnit);

    // Drawn at the size from before the step.
    const RenderList::View records = rl.view();
    QCOMPARE(records.length(), 11);
    // The first line starts on a star point, so its distance from the origin is the radius the
    // star was drawn at.
    QVERIFY(near(std::hypot(records.get(0)->geometry[0], records.get(0)->geometry[1]), radius));
}

void VortexSnakeTest::vortexSwitchesDirection()
{
    BrushEasel e;
    e.select(7);
    double turn = 0.1;
    for (int step = 1; step <= 17; ++step) {
        // Level 200000 applies the full factor on every step: x1.3 while growing, x0.7 while
        // shrinking.
        e.brush.draw({440}, step, 200000);
        // The expected turn is summed the same way, one 0.03 at a time, because COMPARE_EXACT
        // needs the same rounding of the repeated additions.
        turn += 0.03;
        const VortexState s = e.state<VortexState>();
        // 0.1 * 1.3^9 = 1.06 passes 1 on step 9; 1.06 * 0.7^7 = 0.087 falls below 0.1 on step 16.
        const bool expectGrowing = step < 9 || step >= 16;
        QVERIFY2(s.growing == expectGrowing, qPrintable(QString("step %1").arg(step)));
        COMPARE_EXACT(s.turn, turn);
        if (step == 8)
            QVERIFY(near(s.radius, 0.8157307210000002));
        if (step == 9)
            QVERIFY(near(s.radius, 1.0604499373000003));
        if (step == 16)
            QVERIFY(near(s.radius, 0.08733261227138535));
    }
}

void VortexSnakeTest::snakeColours_data()
{
    QTest::addColumn<FrequencyList>("entries");
    QTest::addColumn<QColor>("head1");
    QTest::addColumn<QColor>("head2"); // invalid: head 2 not drawn on the last chunk

    // An invalid colour marks rows where only head 1's ten circles come from the last draw.
    const QColor none;
    const QColor red(255, 0, 0);
    const QColor cyan(0, 255, 255);
    QTest::newRow("first chunk red") << FrequencyList{{440}} << red << none;
    QTest::newRow("half the maximum cyan") << FrequencyList{{440}, {220}} << cyan << none;
    // 110 / 440 * 1530 = 382.5, truncated to 382.
    QTest::newRow("a quarter") << FrequencyList{{440}, {110}} << QColor(128, 0, 255) << none;
    // 330 / 440 x 1530 = 1147.5, truncated to 1147. That is 127 into the leg where red rises, so
    // red is 127 and green is 255.
    QTest::newRow("three quarters") << FrequencyList{{440}, {330}} << QColor(127, 255, 0) << none;
    QTest::newRow("new maximum red") << FrequencyList{{440}, {880}} << red << none;
    // Without a maximum the head is still red, the same colour as a value equal to its maximum.
    QTest::newRow("no maximum yet red") << FrequencyList{{0}} << red << none;
    QTest::newRow("mono capped draws head 2 red") << FrequencyList{{440}, {440}, {0, 0}} << red << red;
    // Each head takes its ratio from its own channel's maximum: head 2 sees 50 against 100, which
    // is half, hence cyan.
    QTest::newRow("stereo head 2 by its own maximum") << FrequencyList{{440, 100}, {440, 50}} << red << cyan;
    QTest::newRow("stereo head 1 by its own maximum") << FrequencyList{{440, 100}, {220, 200}} << cyan << red;
}

void VortexSnakeTest::snakeColours()
{
    QFETCH(FrequencyList, entries);
    QFETCH(QColor, head1);
    QFETCH(QColor, head2);

    BrushEasel e;
    e.select(8);
    for (std::size_t i = 0; i < entries.size(); ++i)
        e.brush.draw(entries[i], int(i), 0);
    const auto recs = e.records();
    // A row that expects head 2 checks the last twenty records, head 1's ten followed by head 2's
    // ten. Other rows check only the last ten.
    const std::size_t last = head2.isValid() ? 20 : 10;
    QVERIFY(recs.size() >= last);
    for (std::size_t i = recs.size() - last; i < recs.size(); ++i) {
        const QColor expected = (i + 10 < recs.size() || !head2.isValid()) ? head1 : head2;
        const QColor col = recs[i].colour();
        // Only red, green and blue are compared, because the alpha differs from circle to circle.
        QVERIFY2(col.red() == expected.red() && col.green() == expected.green() && col.blue() == expected.blue(),
                 qPrintable(QString("circle %1: %2 %3 %4").arg(i).arg(col.red()).arg(col.green()).arg(col.blue())));
    }
}

void VortexSnakeTest::snakeGlow_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("radius");

    // The glow radius is 0.1 up to level 10000, rises linearly to 0.2 at 200000 and is held there.
    // 105000 is halfway, giving 0.15.
    QTest::newRow("silent") << 0.0 << 0.1;
    QTest::newRow("10000") << 10000.0 << 0.1;
    QTest::newRow("halfway") << 105000.0 << 0.15;
    QTest::newRow("200000") << 200000.0 << 0.2;
    QTest::newRow("above 200000") << 1e6 << 0.2;
}

void VortexSnakeTest::snakeGlow()
{
    QFETCH(double, level);
    QFETCH(double, radius);

    BrushEasel e;
    e.select(8);
    // Two channels draw both heads: twenty records, with head 1's circles first.
    e.brush.draw({440, 300}, 0, level);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(20));

    // The heads sit one angleUnit apart, at 0.5 and 1.5 units plus the starting turn of 0.1. On
    // the first draw both are at path radius 0.025.
    const double a1 = angleUnit * 0.5 + 0.1;
    const double a2 = angleUnit * 1.5 + 0.1;
    for (int head = 0; head < 2; ++head) {
        const double a = head == 0 ? a1 : a2;
        for (int i = 0; i < 10; ++i) {
            const ShapeRecord &c = recs[std::size_t(head * 10 + i)];
            QCOMPARE(c.kind, int(Circle));
            QVERIFY(c.fill);
            QVERIFY(near(c.geometry[0], 0.025 * std::cos(a)));
            QVERIFY(near(c.geometry[1], 0.025 * std::sin(a)));
            // Circle i has the glow radius over i + 1, and its alpha rises as it shrinks.
            QVERIFY(near(c.geometry[2], radius / (i + 1)));
            // Each head is red on the first chunk: its value is its own maximum.
            COMPARE_RGBA(c.colour(), 255, 0, 0, glowAlphas[std::size_t(i)]);
        }
    }
}

void VortexSnakeTest::snakeMonoDrawsHeadTwoOnlyWhenCapped()
{
    BrushEasel e;
    e.select(8);
    // These track head 2's path radius and the turn: each draw adds 0.025 and 0.1, whether or not
    // head 2 is drawn.
    double pathRadius2 = 0.025;
    double turn = 0.1;
    for (int i = 0; i < 3; ++i) {
        // A one-value chunk draws only head 1, ten records each, which makes 30 after three draws.
        e.brush.draw({440}, i, 0);
        pathRadius2 += 0.025;
        turn += 0.1;
    }
    QCOMPARE(e.records().size(), std::size_t(30));

    // Head 2 has moved on while it was not drawn.
    e.brush.draw({0, 0}, 3, 0);
    const auto recs = e.records();
    QCOMPARE(recs.size(), std::size_t(50));
    // Head 2 is drawn at the values from before this draw's step: after three steps, path radius
    // 0.1 and turn 0.4.
    const double a2 = angleUnit * 1.5 + turn;
    // The thirty earlier records plus head 1's ten put head 2's circles at indices 40 to 49.
    for (std::size_t i = 40; i < 50; ++i) {
        QVERIFY(near(recs[i].geometry[0], pathRadius2 * std::cos(a2)));
        QVERIFY(near(recs[i].geometry[1], pathRadius2 * std::sin(a2)));
        COMPARE_RGBA(recs[i].colour(), 255, 0, 0, glowAlphas[i - 40]);
    }

    // Back to one value: only head 1 is drawn again, so ten more records.
    e.brush.draw({440}, 4, 0);
    QCOMPARE(e.records().size(), std::size_t(60));
}

void VortexSnakeTest::snakePathRadiiSettle()
{
    BrushEasel e;
    e.select(8);
    // Stereo chunks, so every draw adds twenty records and head 1's first circle sits at size -
    // 20.
    double turn = 0.1;
    for (int step = 1; step <= 25; ++step) {
        e.brush.draw({440, 300}, step, 0);
        turn += 0.1;
        const SnakeState s = e.state<SnakeState>();
        COMPARE_EXACT(s.turn, turn);
        const auto recs = e.records();
        const ShapeRecord &head1 = recs[recs.size() - 20];
        const double drawnAt = std::hypot(head1.geometry[0], head1.geometry[1]);
        if (step == 19) {
            // Nineteen additions of 0.025 land a hair above 0.5.
            QVERIFY(s.pathRadius2 > 0.5);
            QVERIFY(s.pathRadius2 - 0.5 < exact);
        }
        // A value just past 0.5 is set to exactly 0.5 on the next draw and held there.
        if (step >= 20)
            COMPARE_EXACT(s.pathRadius2, 0.5);
        // Head 1's path radius overshoots 1 by one step, reaching 1.025 at step 20.
        if (step == 20)
            QVERIFY(s.pathRadius1 > 1 && near(s.pathRadius1, 1.025));
        // The overshoot is still drawn at step 21, because each draw uses the radius from before
        // its own step. The radius is reset to 1 only after that.
        if (step == 21)
            QVERIFY(near(drawnAt, 1.025));
        if (step >= 21)
            COMPARE_EXACT(s.pathRadius1, 1.0);
        if (step >= 22)
            QVERIFY(near(drawnAt, 1.0));
    }
}

QTEST_GUILESS_MAIN(VortexSnakeTest)
#include "test_vortex_snake.moc"
