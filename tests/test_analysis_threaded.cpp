// The file analysis shared among threads: the same frequency list and levels, bit for bit, as on
// one thread, for every sample width and channel count; abandoning still stops it.

#include "sound/ChunkAnalysis.h"
#include "support/WavFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace WavFixtures;

namespace {

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Noise with a tone that moves from chunk to chunk, in the full range of the sample width.
WavFixture movingTone(int bits, int channels, int n, qint64 frames)
{
    WavFixture f;
    f.bitsPerSample = bits;
    f.channels = channels;
    const double amplitude = bits == 8 ? 100 : static_cast<double>(1LL << (bits - 3));
    quint32 noise = 977;
    f.frames = generateFrames(frames, channels, [&](qint64 i, int c) {
        noise = noise * 1664525u + 1013904223u;
        const qint64 tone = toneOnBin(i, n, 5 + 3 * c + 7 * static_cast<int>(i / n), amplitude, bits == 8 ? 128 : 0);
        return tone + static_cast<qint64>(noise >> 28);
    });
    return f;
}

} // namespace

class TestAnalysisThreaded : public QObject {
    Q_OBJECT

private slots:
    void sameAsOneThread_data();
    void sameAsOneThread();
    void abandoned();

private:
    QTemporaryDir m_dir;
};

void TestAnalysisThreaded::sameAsOneThread_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    for (int bits : {8, 16, 24, 32}) {
        for (int channels : {1, 2, 3, 6})
            QTest::addRow("%d-bit, %d channels", bits, channels) << bits << channels;
    }
}

// Seven whole chunks and a rest: two and three threads get uneven shares, and the last frames
// take no part on any of them.
void TestAnalysisThreaded::sameAsOneThread()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    const int n = 1024;
    const QString path = m_dir.filePath(QStringLiteral("moving-%1-%2.wav").arg(bits).arg(channels));
    QVERIFY(writeWav(path, movingTone(bits, channels, n, 7 * n + 300)));

    FrequencyList single;
    std::vector<double> singleLevels;
    QCOMPARE(analyseFile(path, n, single, singleLevels, nullptr, 1), AnalysisOutcome::Done);
    QCOMPARE(single.size(), size_t(7));
    for (int threads : {2, 3}) {
        FrequencyList shared;
        std::vector<double> sharedLevels;
        QCOMPARE(analyseFile(path, n, shared, sharedLevels, nullptr, threads), AnalysisOutcome::Done);
        QVERIFY2(sameBits(sharedLevels, singleLevels), qPrintable(QStringLiteral("%1 threads").arg(threads)));
        QCOMPARE(shared.size(), single.size());
        for (size_t j = 0; j < single.size(); ++j)
            QVERIFY2(sameBits(shared[j], single[j]), qPrintable(QStringLiteral("chunk %1, %2 threads").arg(j).arg(threads)));
    }
}

// An analysis abandoned before it starts ends with empty lists, whichever thread sees it first.
void TestAnalysisThreaded::abandoned()
{
    const QString path = m_dir.filePath(QStringLiteral("abandoned.wav"));
    QVERIFY(writeWav(path, movingTone(16, 2, 1024, 8 * 1024)));
    const std::atomic<bool> abandon{true};
    FrequencyList entries{{1.0}};
    std::vector<double> levels{1.0};
    QCOMPARE(analyseFile(path, 1024, entries, levels, &abandon, 2), AnalysisOutcome::Abandoned);
    QVERIFY(entries.empty());
    QVERIFY(levels.empty());
}

QTEST_GUILESS_MAIN(TestAnalysisThreaded)
#include "test_analysis_threaded.moc"
