// Choosing an algorithm in the window: which state reset runs, how the chunk-size list swaps and keeps
// the user's size, and the Frequency Dots algorithm.

#include "window/Sonoquill.h"
#include "brush/BrushState.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "runs/ChunkDrawing.h"
#include "support/BrushEasel.h"
#include "support/WindowParts.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <variant>

using namespace WindowParts;

namespace {

// Combo indexes of the algorithms used below.
enum Index {
    // Each value is the combo row; the brush's algorithm number is this row plus one, as run and
    // currentAlgorithm show.
    FrequencyDots = 0,
    Dynamite = 1,
    BallOfYarn = 2,
    ThreeDSymmetry = 3,
    Spirograph = 4,
    ColorfulVoid = 5,
    Vortex = 6,
    IlluminateSnake = 7,
    TriangleStacker = 8,
    SpiralingCircles = 9,
    CirculatingSquares = 10,
    SporadicSquares = 11,
};

// Positions of the layouts in the brush's state record.
template <class S> int layoutOf()
{
    // Builds a default S inside AlgorithmRecord and reads back its variant index, so rows name
    // layouts by type instead of by number.
    return int(AlgorithmRecord(S{}).index());
}

// Sizes the long list shows; the short list drops the four smallest and is the one shown for
// Colorful Void and Triangle Stacker, as chunkSizeList's rows expect.
const QStringList longTexts{"1024", "2048", "4096", "8192", "16384", "32768", "65536", "131072"};
const QStringList shortTexts{"16384", "32768", "65536", "131072"};

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Wraps the entries in a shared const list, the form that begin and bindRun take.
std::shared_ptr<const FrequencyList> listOf(FrequencyList entries)
{
    return std::make_shared<const FrequencyList>(std::move(entries));
}

// One run of the algorithm selected in the window over `entries`, as a worker does it.
void run(Sonoquill &w, const FrequencyList &entries, double level = 20)
{
    // drawingWith takes the algorithm number, the combo row plus one; each entry is then drawn
    // with its index as its chunk position and the same level.
    const ChunkSink sink = drawingWith(w.session().brush(), algorithmCombo(w)->currentIndex() + 1);
    sink.begin(listOf(entries));
    for (size_t p = 0; p < entries.size(); ++p)
        sink.draw(entries[p], int(p), level);
}

bool sameRecords(const std::vector<ShapeRecord> &a, const std::vector<ShapeRecord> &b)
{
    // std::equal over both ranges also fails on different lengths; fill and colour() are compared
    // alongside kind and geometry.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ShapeRecord &x, const ShapeRecord &y) {
        return x.kind == y.kind && x.geometry == y.geometry && x.fill == y.fill && x.colour() == y.colour();
    });
}

// The brush's Vortex record.
VortexState vortexOf(const Sonoquill &w)
{
    // std::get throws unless the brush's record is a VortexState, so callers must have selected
    // Vortex or kept its record through a stateless algorithm.
    return std::get<VortexState>(w.session().brush().stateSnapshot().algorithmState);
}

// A Vortex record as selecting Vortex leaves it.
void compareFreshVortex(const VortexState &s)
{
    // The values a Vortex selection sets: firstCall true, radius and turn 0.1, maxFreq 0.
    QVERIFY(s.firstCall);
    QCOMPARE(s.radius, 0.1);
    QCOMPARE(s.turn, 0.1);
    QCOMPARE(s.maxFreq, 0.0);
}

int recordCount(const RenderList &rl)
{
    // Counts records through the render list's view.
    return rl.view().length();
}

} // namespace

class TestAlgorithmSelection : public QObject {
    Q_OBJECT

private slots:
    void selectingTheCurrentEntryDoesNothing();
    void selectionResets_data();
    void selectionResets();
    void vortexIsResetEachTimeItIsSelected();
    void strokeAlgorithmsShareOneRecordAndResetIt();
    void triangleStoresAreEmptiedByTheirResets();
    void stateOutlivesRunsAndClearImage_data();
    void stateOutlivesRunsAndClearImage();
    void chunkSizeList_data();
    void chunkSizeList();
    void chunkSizeSurvivesARoundTrip();

    void frequencyDotsRunLeftToRight();
    void frequencyDotHeight_data();
    void frequencyDotHeight();
    void frequencyDotsSecondRunDrawsOnTop();
};

// Selecting the entry that is already selected is no change: no reset, no refill of the sizes.
void TestAlgorithmSelection::selectingTheCurrentEntryDoesNothing()
{
    // The combo starts on Frequency Dots, so setting row 0 emits no change: the brush keeps its
    // empty monostate record and the chunk combo never moves.
    Sonoquill w;
    QSignalSpy chunkChanges(chunkSizeCombo(w), QOverload<int>::of(&QComboBox::currentIndexChanged));
    algorithmCombo(w)->setCurrentIndex(FrequencyDots);
    QVERIFY(std::holds_alternative<std::monostate>(w.session().brush().stateSnapshot().algorithmState));
    QCOMPARE(chunkChanges.count(), 0);

    // Vortex gets a fresh record here; chunk row 2 is chosen before the run changes that record.
    algorithmCombo(w)->setCurrentIndex(Vortex);
    chunkSizeCombo(w)->setCurrentIndex(2);
    run(w, {{440}, {880}});
    const VortexState drawn = vortexOf(w);
    QVERIFY(!drawn.firstCall);
    // Only chunk-size changes from this point on are counted.
    chunkChanges.clear();

    // Same row again: currentIndexChanged is not emitted, so turn and maxFreq stay as the run left
    // them and chunk row 2 stays selected.
    algorithmCombo(w)->setCurrentIndex(Vortex);
    const auto after = std::get<VortexState>(w.session().brush().stateSnapshot().algorithmState);
    QVERIFY(!after.firstCall);
    QCOMPARE(after.turn, drawn.turn);
    QCOMPARE(after.maxFreq, drawn.maxFreq);
    QCOMPARE(chunkChanges.count(), 0);
    QCOMPARE(chunkSizeCombo(w)->currentIndex(), 2);
}

void TestAlgorithmSelection::selectionResets_data()
{
    // layout is the variant index expected after the switch; rows with reset false keep the
    // VortexState because those algorithms keep no state of their own.
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("reset");

    QTest::newRow("Frequency Dots resets nothing") << int(FrequencyDots) << layoutOf<VortexState>() << false;
    QTest::newRow("Dynamite") << int(Dynamite) << layoutOf<StrokeState>() << true;
    QTest::newRow("Ball of Yarn") << int(BallOfYarn) << layoutOf<StrokeState>() << true;
    QTest::newRow("3-D Symmetry") << int(ThreeDSymmetry) << layoutOf<StrokeState>() << true;
    QTest::newRow("Spirograph") << int(Spirograph) << layoutOf<StrokeState>() << true;
    QTest::newRow("Colorful Void") << int(ColorfulVoid) << layoutOf<VoidState>() << true;
    QTest::newRow("Illuminate Snake") << int(IlluminateSnake) << layoutOf<SnakeState>() << true;
    QTest::newRow("Triangle Stacker") << int(TriangleStacker) << layoutOf<StackerState>() << true;
    QTest::newRow("Spiraling Circles") << int(SpiralingCircles) << layoutOf<CirclesState>() << true;
    QTest::newRow("Circulating Squares resets nothing") << int(CirculatingSquares) << layoutOf<VortexState>()
                                                        << false;
    QTest::newRow("Sporadic Squares resets nothing") << int(SporadicSquares) << layoutOf<VortexState>() << false;
}

// After a Vortex run, selecting another algorithm gives that algorithm's fresh record, or leaves
// the Vortex record as the run left it when the algorithm keeps no state.
void TestAlgorithmSelection::selectionResets()
{
    QFETCH(int, target);
    QFETCH(int, layout);
    QFETCH(bool, reset);

    Sonoquill w;
    algorithmCombo(w)->setCurrentIndex(Vortex);
    // Three entries with 660 the largest, so a kept Vortex record must hold maxFreq 660.
    run(w, {{440}, {660}, {550}});
    const int records = recordCount(w.session().picture());
    const VortexState drawn = vortexOf(w);

    algorithmCombo(w)->setCurrentIndex(target);

    const BrushState state = w.session().brush().stateSnapshot();
    QCOMPARE(int(state.algorithmState.index()), layout);
    QCOMPARE(recordCount(w.session().picture()), records); // no reset touches the picture
    // currentAlgorithm still holds Vortex's number (row 6 plus one): only a run sets it, never a
    // selection.
    QCOMPARE(w.session().brush().currentAlgorithm.load(), Vortex + 1); // nor the algorithm of the last run
    if (!reset) {
        const auto &kept = std::get<VortexState>(state.algorithmState);
        QVERIFY(!kept.firstCall);
        QCOMPARE(kept.turn, drawn.turn);
        QCOMPARE(kept.radius, drawn.radius);
        QCOMPARE(kept.maxFreq, 660.0);
        return;
    }
    // A fresh record holds its layout's initial values.
    if (layout == layoutOf<StrokeState>()) {
        const auto &s = std::get<StrokeState>(state.algorithmState);
        QCOMPARE(s.x, 0.0);
        QCOMPARE(s.y, 0.0);
        QCOMPARE(s.stepAngle, 0.0);
    } else if (layout == layoutOf<VoidState>()) {
        QCOMPARE(std::get<VoidState>(state.algorithmState).replayCounter, 0LL);
    } else if (layout == layoutOf<SnakeState>()) {
        QVERIFY(std::get<SnakeState>(state.algorithmState).firstCall);
    } else if (layout == layoutOf<StackerState>()) {
        QVERIFY(std::get<StackerState>(state.algorithmState).firstCall);
    } else if (layout == layoutOf<CirclesState>()) {
        QCOMPARE(std::get<CirclesState>(state.algorithmState).angle, 0.0);
    }
    // Every reset also empties the triangle and edge stores, whatever the layout.
    QVERIFY(state.triangles.empty());
    QVERIFY(state.edges.empty());
}

// Vortex, Frequency Dots, Vortex: the second selection of Vortex starts it afresh again.
void TestAlgorithmSelection::vortexIsResetEachTimeItIsSelected()
{
    Sonoquill w;
    algorithmCombo(w)->setCurrentIndex(Vortex);
    // currentTestFailed stops the test here, since a failing QVERIFY inside a helper returns only
    // from the helper.
    compareFreshVortex(vortexOf(w));
    if (QTest::currentTestFailed())
        return;
    run(w, {{440}, {880}});
    QVERIFY(!vortexOf(w).firstCall);

    // Frequency Dots keeps no state, so its run leaves the Vortex record alone: maxFreq 880 is
    // still the largest of the Vortex run's entries.
    algorithmCombo(w)->setCurrentIndex(FrequencyDots);
    run(w, {{440}, {880}});
    const VortexState kept = vortexOf(w);
    QVERIFY(!kept.firstCall);
    QCOMPARE(kept.maxFreq, 880.0);

    algorithmCombo(w)->setCurrentIndex(Vortex);
    compareFreshVortex(vortexOf(w));
}

// Dynamite and Ball of Yarn share one record: moving from one to the other resets it, so the first
// line of Ball of Yarn starts at (0, 0).
void TestAlgorithmSelection::strokeAlgorithmsShareOneRecordAndResetIt()
{
    Sonoquill w;
    algorithmCombo(w)->setCurrentIndex(Dynamite);
    // Non-whole frequencies move the stroke away from the origin and give it a positive step
    // angle.
    run(w, {{440.3}, {523.7}, {611.9}});
    const auto drawn = std::get<StrokeState>(w.session().brush().stateSnapshot().algorithmState);
    QVERIFY(drawn.x != 0 || drawn.y != 0);
    QVERIFY(drawn.stepAngle > 0);

    algorithmCombo(w)->setCurrentIndex(BallOfYarn);
    const auto fresh = std::get<StrokeState>(w.session().brush().stateSnapshot().algorithmState);
    QCOMPARE(fresh.x, 0.0);
    QCOMPARE(fresh.y, 0.0);
    QCOMPARE(fresh.stepAngle, 0.0);

    const int before = recordCount(w.session().picture());
    run(w, {{700.25}});
    const std::vector<ShapeRecord> records = recordsOf(w.session().picture());
    QCOMPARE(int(records.size()), before + 1);
    // The single new record is Ball of Yarn's first line, which starts at the reset origin.
    const ShapeRecord &first = records.back();
    QCOMPARE(first.kind, int(Line));
    QCOMPARE(first.geometry[0], 0.0);
    QCOMPARE(first.geometry[1], 0.0);
}

// Colorful Void and Triangle Stacker keep triangles; selecting either starts with empty stores.
void TestAlgorithmSelection::triangleStoresAreEmptiedByTheirResets()
{
    Sonoquill w;
    // A fixed seed makes the Triangle Stacker run reproducible; level 40 is passed for every
    // chunk.
    w.session().brush().seedRandom(7);
    algorithmCombo(w)->setCurrentIndex(TriangleStacker);
    run(w, {{440}, {660}, {880}, {550}}, 40);
    {
        const BrushState state = w.session().brush().stateSnapshot();
        QVERIFY(!state.triangles.empty());
        QVERIFY(!state.edges.empty());
    }
    // The triangle and edge stores live in the brush state beside the algorithm record, and each
    // of the two selections empties them.
    algorithmCombo(w)->setCurrentIndex(ColorfulVoid);
    {
        const BrushState state = w.session().brush().stateSnapshot();
        QVERIFY(std::holds_alternative<VoidState>(state.algorithmState));
        QVERIFY(state.triangles.empty());
        QVERIFY(state.edges.empty());
    }
    run(w, {{440}, {660}, {880}});
    QVERIFY(!w.session().brush().stateSnapshot().triangles.empty());
    algorithmCombo(w)->setCurrentIndex(TriangleStacker);
    const BrushState state = w.session().brush().stateSnapshot();
    QVERIFY(std::holds_alternative<StackerState>(state.algorithmState));
    QVERIFY(state.triangles.empty());
    QVERIFY(state.edges.empty());
}

// firstChunks and secondChunks are the lengths of the two runs; the Colorful Void rows use a far
// larger loud level, and only the 40 + 80 row passes the 100-chunk bound of the final replay
// check.
void TestAlgorithmSelection::stateOutlivesRunsAndClearImage_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("firstChunks");
    QTest::addColumn<int>("secondChunks");
    QTest::addColumn<double>("loud"); // the level of every third chunk; the others are 0
    QTest::newRow("Dynamite") << int(Dynamite) << 5 << 4 << 20.0;
    QTest::newRow("Ball of Yarn") << int(BallOfYarn) << 5 << 4 << 20.0;
    QTest::newRow("3-D Symmetry") << int(ThreeDSymmetry) << 5 << 4 << 20.0;
    QTest::newRow("Spirograph") << int(Spirograph) << 5 << 4 << 20.0;
    QTest::newRow("Colorful Void, growing") << int(ColorfulVoid) << 10 << 10 << 250000.0;
    QTest::newRow("Colorful Void, into the replay") << int(ColorfulVoid) << 40 << 80 << 250000.0;
    QTest::newRow("Vortex") << int(Vortex) << 5 << 4 << 200000.0;
    QTest::newRow("Illuminate Snake") << int(IlluminateSnake) << 5 << 4 << 20.0;
    QTest::newRow("Triangle Stacker") << int(TriangleStacker) << 5 << 4 << 20.0;
    QTest::newRow("Spiraling Circles") << int(SpiralingCircles) << 5 << 4 << 20.0;
}

// Only a new selection starts an algorithm afresh: a second run after Clear Image draws what the
// first run would have gone on to draw, and selecting the algorithm again starts it over.
void TestAlgorithmSelection::stateOutlivesRunsAndClearImage()
{
    QFETCH(int, algorithm);
    QFETCH(int, firstChunks);
    QFETCH(int, secondChunks);
    QFETCH(double, loud);
    // Entry c is two channels, 220 + 13.7c and 330 + 7.9c Hz, so the second run continues where
    // the first stopped: after 5 chunks it starts at c = 5, 288.5 and 369.5 Hz.
    const auto chunks = [](int from, int count) {
        FrequencyList entries;
        for (int c = from; c < from + count; ++c)
            entries.push_back({220 + 13.7 * c, 330 + 7.9 * c});
        return entries;
    };
    const FrequencyList first = chunks(0, firstChunks);
    const FrequencyList second = chunks(firstChunks, secondChunks);
    // Runs over the entries, each level as the chunk index within its run says.
    const auto runAll = [&](Sonoquill &w, const FrequencyList &entries) {
        const ChunkSink sink = drawingWith(w.session().brush(), algorithm + 1);
        sink.begin(listOf(entries));
        for (size_t p = 0; p < entries.size(); ++p)
            sink.draw(entries[p], int(p), p % 3 ? 0.0 : loud);
    };
    // Each call uses a new window with the algorithm selected and seed 7; with clearBetween, Clear
    // Image empties the picture before each run.
    const auto drawnBy = [&](const std::vector<const FrequencyList *> &runs, bool clearBetween) {
        Sonoquill w;
        algorithmCombo(w)->setCurrentIndex(algorithm);
        w.session().brush().seedRandom(7);
        for (const FrequencyList *entries : runs) {
            if (clearBetween)
                w.clearImage();
            runAll(w, *entries);
        }
        return recordsOf(w.session().picture());
    };
    const std::vector<ShapeRecord> both = drawnBy({&first, &second}, false);
    const std::vector<ShapeRecord> afterClear = drawnBy({&first, &second}, true);
    const std::vector<ShapeRecord> alone = drawnBy({&second}, false);
    QVERIFY(!afterClear.empty());
    QVERIFY(afterClear.size() < both.size());
    // The last afterClear.size() records of the uninterrupted pair are what its second run drew,
    // and they must equal the run after Clear Image.
    const std::vector<ShapeRecord> tail(both.end() - static_cast<std::ptrdiff_t>(afterClear.size()), both.end());
    QVERIFY(sameRecords(afterClear, tail));
    // Different from the second run drawn alone, so state carried over from the first run survived
    // Clear Image.
    QVERIFY(!sameRecords(afterClear, alone)); // the first run left something behind

    // Selected again (by way of another one, as the combo signals only a change): as if alone.
    Sonoquill w;
    algorithmCombo(w)->setCurrentIndex(algorithm);
    w.session().brush().seedRandom(7);
    runAll(w, first);
    // A detour through another row and back; Vortex is the detour for Dynamite so the detour
    // always differs from the algorithm.
    algorithmCombo(w)->setCurrentIndex(algorithm == Dynamite ? int(Vortex) : int(Dynamite));
    algorithmCombo(w)->setCurrentIndex(algorithm);
    w.clearImage();
    // Reseeded after the selection, as the alone case was, so the random draws line up.
    w.session().brush().seedRandom(7);
    runAll(w, second);
    QVERIFY(sameRecords(recordsOf(w.session().picture()), alone));
    // Only the 40 + 80 Colorful Void row passes 100 chunks; there the replay counter must have
    // moved above 0.
    if (algorithm == ColorfulVoid && firstChunks + secondChunks > 100)
        QVERIFY(std::get<VoidState>(w.session().brush().stateSnapshot().algorithmState).replayCounter > 0);
}

void TestAlgorithmSelection::chunkSizeList_data()
{
    QTest::addColumn<int>("first");      // algorithm selected first (-1: none, as at start-up)
    QTest::addColumn<int>("chunkIndex"); // then the user's chunk size
    QTest::addColumn<int>("then");       // then this algorithm
    QTest::addColumn<bool>("shortList");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");

    // Long to short: 32768, 65536 and 131072 stay, the smaller sizes become 16384.
    QTest::newRow("long 0 -> Triangle Stacker") << -1 << 0 << int(TriangleStacker) << true << 0 << 16384;
    QTest::newRow("long 2 -> Colorful Void") << -1 << 2 << int(ColorfulVoid) << true << 0 << 16384;
    QTest::newRow("long 3 -> Colorful Void") << -1 << 3 << int(ColorfulVoid) << true << 0 << 16384;
    QTest::newRow("long 4 -> Colorful Void") << -1 << 4 << int(ColorfulVoid) << true << 0 << 16384;
    QTest::newRow("long 5 -> Colorful Void") << -1 << 5 << int(ColorfulVoid) << true << 1 << 32768;
    QTest::newRow("long 6 -> Triangle Stacker") << -1 << 6 << int(TriangleStacker) << true << 2 << 65536;
    QTest::newRow("long 7 -> Triangle Stacker") << -1 << 7 << int(TriangleStacker) << true << 3 << 131072;
    // Short to long: every size stays.
    QTest::newRow("short 0 -> Vortex") << int(ColorfulVoid) << 0 << int(Vortex) << false << 4 << 16384;
    // Short row 1 is 32768, which sits at row 5 of the long list.
    QTest::newRow("short 1 -> Dynamite") << int(ColorfulVoid) << 1 << int(Dynamite) << false << 5 << 32768;
    QTest::newRow("short 2 -> Dynamite") << int(TriangleStacker) << 2 << int(Dynamite) << false << 6 << 65536;
    QTest::newRow("short 3 -> Frequency Dots") << int(TriangleStacker) << 3 << int(FrequencyDots) << false << 7
                                               << 131072;
    // The list stays: the index stays.
    QTest::newRow("Colorful Void -> Triangle Stacker") << int(ColorfulVoid) << 3 << int(TriangleStacker) << true
                                                       << 3 << 131072;
    QTest::newRow("Triangle Stacker -> Colorful Void") << int(TriangleStacker) << 1 << int(ColorfulVoid) << true
                                                       << 1 << 32768;
    // From here both sides keep the same list, so the row is unchanged: long row 1 stays 2048.
    QTest::newRow("long 1 -> Vortex") << -1 << 1 << int(Vortex) << false << 1 << 2048;
    QTest::newRow("Vortex long 7 -> Sporadic Squares") << int(Vortex) << 7 << int(SporadicSquares) << false << 7
                                                       << 131072;
    QTest::newRow("Spirograph long 0 -> Spiraling Circles") << int(Spirograph) << 0 << int(SpiralingCircles)
                                                            << false << 0 << 1024;
}

void TestAlgorithmSelection::chunkSizeList()
{
    QFETCH(int, first);
    QFETCH(int, chunkIndex);
    QFETCH(int, then);
    QFETCH(bool, shortList);
    QFETCH(int, index);
    QFETCH(int, size);

    Sonoquill w;
    if (first >= 0)
        algorithmCombo(w)->setCurrentIndex(first);
    chunkSizeCombo(w)->setCurrentIndex(chunkIndex);
    algorithmCombo(w)->setCurrentIndex(then);

    const QStringList texts = shortList ? shortTexts : longTexts;
    // The shown list must equal the target's list exactly, order included.
    QCOMPARE(comboTexts(chunkSizeCombo(w)), texts);
    // Each entry selects the size it shows.
    for (int i = 0; i < texts.size(); ++i) {
        chunkSizeCombo(w)->setCurrentIndex(i);
        QCOMPARE(w.selectedChunkSize(), texts[i].toInt());
    }
    // Re-selects the expected row after the walk through every entry, then checks the text and
    // size it gives.
    chunkSizeCombo(w)->setCurrentIndex(index);
    QCOMPARE(chunkSizeCombo(w)->currentIndex(), index);
    QCOMPARE(chunkSizeCombo(w)->currentText(), QString::number(size));
    QCOMPARE(w.selectedChunkSize(), size);
}

// Long 65536, Triangle Stacker, Dynamite: the user's size survives the way there and back.
void TestAlgorithmSelection::chunkSizeSurvivesARoundTrip()
{
    Sonoquill w;
    // Long row 6 is 65536; the short list holds it at row 2, and Dynamite brings back row 6 rather
    // than a position of the short list.
    chunkSizeCombo(w)->setCurrentIndex(6);
    algorithmCombo(w)->setCurrentIndex(TriangleStacker);
    QCOMPARE(chunkSizeCombo(w)->currentIndex(), 2);
    QCOMPARE(w.selectedChunkSize(), 65536);
    algorithmCombo(w)->setCurrentIndex(Dynamite);
    QCOMPARE(chunkSizeCombo(w)->currentIndex(), 6);
    QCOMPARE(w.selectedChunkSize(), 65536);
    QCOMPARE(comboTexts(chunkSizeCombo(w)), longTexts);
}

// Over three chunks the dots stand at x = -1, -1/3 and 1/3: red, filled, radius 0.01.
void TestAlgorithmSelection::frequencyDotsRunLeftToRight()
{
    // A bare brush over its own render list with no algorithm selected draws Frequency Dots,
    // without a window.
    RenderList rl;
    PaintBrush brush(rl);
    const FrequencyList entries{{440}, {1000}, {1500}};
    brush.bindRun(listOf(entries));
    for (int p = 0; p < 3; ++p)
        brush.draw(entries[size_t(p)], p, 777.0 * (p + 1)); // the level plays no part

    const std::vector<ShapeRecord> dots = recordsOf(rl);
    QCOMPARE(int(dots.size()), 3);
    // x = −1 + 2p/3 over three chunks; y = frequency / 2000 − 0.5, so 440 Hz gives −0.28, 1000
    // gives 0 and 1500 gives 0.25.
    const double xs[] = {-1.0, -1.0 / 3.0, 1.0 / 3.0};
    const double ys[] = {440.0 / 2000 - 0.5, 0.0, 0.25};
    for (int p = 0; p < 3; ++p) {
        const ShapeRecord &dot = dots[size_t(p)];
        QCOMPARE(dot.kind, int(Circle));
        QCOMPARE(dot.geometry[0], xs[p]);
        QCOMPARE(dot.geometry[1], ys[p]);
        QCOMPARE(dot.geometry[2], 0.01);
        QVERIFY(dot.fill);
        QCOMPARE(dot.colour(), QColor(255, 0, 0, 255));
    }
    // Frequency Dots keeps no state.
    QVERIFY(std::holds_alternative<std::monostate>(brush.stateSnapshot().algorithmState));
}

void TestAlgorithmSelection::frequencyDotHeight_data()
{
    QTest::addColumn<FreqEntry>("entry");
    QTest::addColumn<double>("y");

    // The capped entry {0, 0} sits at −0.5; a three-channel mean of 600 gives 0.3 − 0.5 = −0.2,
    // and the highest mean, 8500, gives 4.25 − 0.5 = 3.75.
    QTest::newRow("capped entry 0, 0") << FreqEntry{0, 0} << -0.5;
    QTest::newRow("mono 1000 Hz") << FreqEntry{1000} << 0.0;
    QTest::newRow("mono 440 Hz") << FreqEntry{440} << -0.28;
    QTest::newRow("stereo mean of 400 and 1600") << FreqEntry{400, 1600} << 0.0;
    QTest::newRow("stereo 2000 and 2000") << FreqEntry{2000, 2000} << 0.5;
    QTest::newRow("stereo 0 and 3000") << FreqEntry{0, 3000} << 0.25;
    QTest::newRow("three channels") << FreqEntry{300, 600, 900} << -0.2;
    QTest::newRow("highest mean") << FreqEntry{8500, 8500} << 3.75;
}

// The dot's height is the mean over all channels / 2000, lowered by 0.5.
void TestAlgorithmSelection::frequencyDotHeight()
{
    QFETCH(FreqEntry, entry);
    QFETCH(double, y);

    Sonoquill w;
    // Four entries put the tested one at chunk 1, whose x is −1 + 2·1/4 = −0.5.
    run(w, {{100}, entry, {100}, {100}});
    const std::vector<ShapeRecord> dots = recordsOf(w.session().picture());
    QCOMPARE(int(dots.size()), 4);
    QCOMPARE(dots[1].geometry[0], -0.5);
    QCOMPARE(dots[1].geometry[1], y);
}

// A second run over the same list, without Clear Image, draws the same dots again on top.
void TestAlgorithmSelection::frequencyDotsSecondRunDrawsOnTop()
{
    Sonoquill w;
    // A stereo entry, a capped {0, 0} and a mono entry; the second run appends three more records
    // repeating the first three.
    const FrequencyList entries{{440, 660}, {0, 0}, {1200}};
    run(w, entries);
    run(w, entries);
    const std::vector<ShapeRecord> dots = recordsOf(w.session().picture());
    QCOMPARE(int(dots.size()), 6);
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(dots[i + 3].kind, dots[i].kind);
        for (size_t g = 0; g < 3; ++g)
            QCOMPARE(dots[i + 3].geometry[g], dots[i].geometry[g]);
        QCOMPARE(dots[i + 3].colour(), dots[i].colour());
    }
    // The {0, 0} entry in the middle sits at the bottom, y = −0.5.
    QCOMPARE(dots[1].geometry[1], -0.5);
}

QTEST_MAIN(TestAlgorithmSelection)
#include "test_algorithm_selection.moc"
