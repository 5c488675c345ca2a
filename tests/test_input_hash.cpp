// The input's SHA-256: computed in the analysis's own read of the file (in file order although two
// threads read the chunks), by the file run that hands it to recipes, and by the block-wise file
// hash; each equals coreutils' sha256sum of the file, and hashing leaves the analysis unchanged.

#include "runs/ChunkDrawing.h"
#include "base/RegularFile.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "runs/FileRun.h"
#include "sound/ChunkAnalysis.h"
#include "support/ProgramRun.h"
#include "support/RunRecorder.h"
#include "support/WavFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstring>

using namespace WavFixtures;

namespace {

// Bytes that differ from block to block, so a block hashed twice or out of order changes the hash.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

class TestInputHash : public QObject {
    Q_OBJECT

private slots:
    void equalsSha256sum_data();
    void equalsSha256sum();
    void noHashWithoutAnAnalysis();
    void fileRunHandsItOn();

private:
    QTemporaryDir m_dir;
};

void TestInputHash::equalsSha256sum_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");

    WavFixture empty; // a header and no frame
    QTest::newRow("header only") << "empty.wav" << buildWav(empty);

    WavFixture small;
    small.channels = 2;
    small.frames = generateFrames(5 * 1024 + 37, 2, [](qint64 i, int c) { return toneOnBin(i, 1024, 9 + c, 9000); });
    small.chunksAfterData = {{"LIST", "odd"}};
    QTest::newRow("chunks, a rest and a chunk after the data") << "small.wav" << buildWav(small);

    WavFixture large;
    large.channels = 2;
    large.dataTail = pattern((3 << 20) + 4);
    QTest::newRow("a few MiB") << "large.wav" << buildWav(large);

    // 2 MiB exactly, the data 1023 whole chunks of 1024 frames after a header of 2048 bytes: the
    // file ends on a block boundary of the file hash and on a chunk boundary of the analysis.
    WavFixture boundary;
    boundary.chunksBetween = {{"pad ", pattern(2048 - 44 - 8)}};
    boundary.dataTail = pattern(1023 * 1024 * 2);
    const QByteArray exact = buildWav(boundary);
    QCOMPARE(exact.size(), 2 << 20);
    QTest::newRow("exactly at a block boundary") << "boundary.wav" << exact;
}

void TestInputHash::equalsSha256sum()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, contents));
    const QByteArray expected = sha256sumOf(path);
    QCOMPARE(expected.size(), 64);

    QCOMPARE(regularFileSha256(path).value_or(QByteArray()), expected);
    for (int n : {1024, 3000}) {
        FrequencyList plainEntries;
        std::vector<double> plainLevels;
        QCOMPARE(analyseFile(path, n, plainEntries, plainLevels, nullptr, 1), AnalysisOutcome::Done);
        for (int threads : {1, 2}) {
            FrequencyList entries;
            std::vector<double> levels;
            QByteArray sha256;
            QCOMPARE(analyseFile(path, n, entries, levels, nullptr, threads, &sha256), AnalysisOutcome::Done);
            QCOMPARE(sha256, expected);
            QVERIFY(entries == plainEntries);
            QVERIFY(sameBits(levels, plainLevels));
        }
    }
}

// An analysis that cannot read the file, or is abandoned, gives no hash.
void TestInputHash::noHashWithoutAnAnalysis()
{
    const QString notWav = m_dir.filePath(QStringLiteral("text.wav"));
    QVERIFY(writeFile(notWav, "not a sound"));
    WavFixture fixture;
    fixture.dataTail = pattern(1 << 20);
    const QString wav = m_dir.filePath(QStringLiteral("abandoned.wav"));
    QVERIFY(writeWav(wav, fixture));
    const std::atomic<bool> abandon{true};

    FrequencyList entries;
    std::vector<double> levels;
    QByteArray sha256 = "stale";
    QCOMPARE(analyseFile(notWav, 1024, entries, levels, nullptr, 2, &sha256), AnalysisOutcome::Unreadable);
    QVERIFY(sha256.isEmpty());
    sha256 = "stale";
    QCOMPARE(analyseFile(wav, 1024, entries, levels, &abandon, 2, &sha256), AnalysisOutcome::Abandoned);
    QVERIFY(sha256.isEmpty());
    QVERIFY(!regularFileSha256(m_dir.path()));
}

// The run's hash is known only once its analysis has read the file; a run stopped before it, or
// one whose file cannot be read, ends with an empty hash, so nobody waits for ever.
void TestInputHash::fileRunHandsItOn()
{
    WavFixture fixture;
    fixture.dataTail = pattern(1 << 20);
    const QString path = m_dir.filePath(QStringLiteral("run.wav"));
    QVERIFY(writeWav(path, fixture));
    const QString missing = m_dir.filePath(QStringLiteral("missing.wav"));

    struct Case {
        QString path;
        bool stopped;
        QByteArray expected;
    };
    for (const Case &c : {Case{path, false, sha256sumOf(path)}, Case{path, true, {}}, Case{missing, false, {}}}) {
        RenderList rl;
        PaintBrush brush(rl);
        RunRecorder recorder;
        QByteArray analysedHash;
        FileRun run({c.path, 1024, nullptr}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(c.stopped),
                    recorder.hooks(),
                    [&](std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>>,
                        const QByteArray &sha256) { analysedHash = sha256; });
        QVERIFY(run.inputHash().wait_for(std::chrono::seconds(0)) == std::future_status::timeout);
        run.start(nullptr);
        run.join();
        QCOMPARE(run.inputHash().get(), c.expected);
        QCOMPARE(analysedHash, c.expected);
    }
}

QTEST_GUILESS_MAIN(TestInputHash)
#include "test_input_hash.moc"
