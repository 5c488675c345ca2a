// Preparing a run on a brush, as every front end does it: the seed, the chunk sink, the run table.

#include "brush/AlgorithmCatalogue.h"
#include "runs/ChunkDrawing.h"
#include "support/BrushEasel.h"

#include <QTest>

#include <memory>

namespace {

// Draws a few chunks of a rising tone through a prepared run on `easel`; returns the run's seed.
std::uint64_t drawPrepared(BrushEasel &easel, const RunSettings &settings, std::optional<RunSource> source = {})
{
    // Preparing yields the sink the chunks are drawn through and the seed the run uses.
    const PreparedRun prepared = prepareRun(easel.brush, settings, std::move(source));
    auto entries = std::make_shared<FrequencyList>();
    // Six entry pairs, moving from {220, 880} at chunk 0 to {770, 630} at chunk 5.
    for (int chunk = 0; chunk < 6; ++chunk)
        entries->push_back({220.0 + 110 * chunk, 880.0 - 50 * chunk});
    // begin receives the whole shared list before any chunk is drawn; each draw then passes its
    // own entry, its index, and a third value rising from 1000 to 6000.
    prepared.sink.begin(entries);
    for (int chunk = 0; chunk < 6; ++chunk)
        prepared.sink.draw((*entries)[chunk], chunk, 1000.0 * (chunk + 1));
    return prepared.seed;
}

} // namespace

class TestRunPreparation : public QObject {
    Q_OBJECT
private slots:
    void givenSeedRepaintsThePicture_data();
    void givenSeedRepaintsThePicture();
    void drawnSeedIsReturnedAndRepaints();
    void sourceEntersTheRunTable();
    void selectionKnowsTheCatalogue();
};

// The random algorithms: a seed decides every shape.
void TestRunPreparation::givenSeedRepaintsThePicture_data()
{
    QTest::addColumn<int>("algorithm");
    // The column holds catalogue numbers; the row names are only labels.
    QTest::newRow("Sporadic Squares") << 12;
    QTest::newRow("Triangle Stacker") << 9;
}

void TestRunPreparation::givenSeedRepaintsThePicture()
{
    QFETCH(int, algorithm);
    BrushEasel first, again, other;
    for (BrushEasel *easel : {&first, &again, &other})
        QVERIFY(selectAlgorithm(easel->brush, algorithm));
    // A given seed comes back unchanged from preparation.
    QCOMPARE(drawPrepared(first, {QString(), algorithm, 1024, std::uint64_t(42)}), std::uint64_t(42));
    QCOMPARE(drawPrepared(again, {QString(), algorithm, 1024, std::uint64_t(42)}), std::uint64_t(42));
    drawPrepared(other, {QString(), algorithm, 1024, std::uint64_t(43)});
    // Guards against two empty record lists comparing as identical.
    QVERIFY(!first.records().empty());
    QVERIFY(identicalRecords(first.records(), again.records()));
    // Changing the seed from 42 to 43 must change the picture.
    QVERIFY(!identicalRecords(first.records(), other.records()));
}

// Without a seed one is drawn per run, and it is the one the brush used: a recipe keeping it repaints.
void TestRunPreparation::drawnSeedIsReturnedAndRepaints()
{
    BrushEasel first, second, repainted;
    for (BrushEasel *easel : {&first, &second, &repainted})
        QVERIFY(selectAlgorithm(easel->brush, 9));
    const std::uint64_t seed = drawPrepared(first, {QString(), 9, 1024, std::nullopt});
    const std::uint64_t otherSeed = drawPrepared(second, {QString(), 9, 1024, std::nullopt});
    // Two runs without a seed must each draw their own.
    QVERIFY(seed != otherSeed);
    // Feeding the drawn seed back returns it and reproduces the first picture record for record.
    QCOMPARE(drawPrepared(repainted, {QString(), 9, 1024, seed}), seed);
    QVERIFY(identicalRecords(first.records(), repainted.records()));
}

void TestRunPreparation::sourceEntersTheRunTable()
{
    BrushEasel easel;
    QVERIFY(selectAlgorithm(easel.brush, 3));
    drawPrepared(easel, {QStringLiteral("/music/a.wav"), 3, 2048, std::uint64_t(1)},
                 RunSource{QStringLiteral("/music/a.wav"), 2048, 44100, 0, QString()});
    const std::vector<ShapeRecord> records = easel.records();
    QVERIFY(!records.empty());
    // The run table is reached through a drawn record; the last one must still map back to this
    // run's path, algorithm, catalogue name and chunk size.
    const std::optional<ShapeOrigin> origin = easel.rl.origin(records.back());
    QVERIFY(origin);
    QCOMPARE(origin->run.path, QStringLiteral("/music/a.wav"));
    QCOMPARE(origin->run.algorithm, 3);
    QCOMPARE(origin->run.algorithmName, QString::fromLatin1(algorithmByNumber(3)->name));
    QCOMPARE(origin->run.chunkSize, 2048);
}

void TestRunPreparation::selectionKnowsTheCatalogue()
{
    BrushEasel easel;
    // Every catalogue entry must be selectable; the entry's name labels any failure.
    for (const AlgorithmInfo &info : algorithmCatalogue())
        QVERIFY2(selectAlgorithm(easel.brush, info.number), info.name);
    // 0, -1 and one past the catalogue size must each be refused.
    for (const int missing : {0, -1, static_cast<int>(algorithmCatalogue().size()) + 1})
        QVERIFY2(!selectAlgorithm(easel.brush, missing), qPrintable(QString::number(missing)));
}

QTEST_GUILESS_MAIN(TestRunPreparation)
#include "test_run_preparation.moc"
