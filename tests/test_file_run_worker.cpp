// A silent file run on its own: the worker analyses and paces, and hands each chunk to whatever sink
// it is given. Nothing from the brush takes part.

#include "runs/FileRun.h"
#include "support/RunRecorder.h"
#include "support/WavFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>
#include <vector>

using namespace WavFixtures;

namespace {

// Chunk j of a fixture holds a tone on bin firstBin + j, so its entry tells which chunk it came from.
constexpr int firstBin = 10;

// What the sink was handed, in the order it was handed it.
struct SinkLog {
    std::mutex mutex;
    int begins = 0;
    std::vector<int> indices;
    FrequencyList entries;
    std::vector<double> levels;

    ChunkSink sink()
    {
        ChunkSink sink;
        sink.begin = [this](std::shared_ptr<const FrequencyList>) {
            std::lock_guard<std::mutex> guard(mutex);
            ++begins;
        };
        sink.draw = [this](const FreqEntry &entry, int index, double level) {
            std::lock_guard<std::mutex> guard(mutex);
            indices.push_back(index);
            entries.push_back(entry);
            levels.push_back(level);
        };
        return sink;
    }
};

// True while this process holds the file open.
bool heldOpen(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

class FileRunWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void everyWholeChunkReachesTheSinkInOrder_data();
    void everyWholeChunkReachesTheSinkInOrder();
    void stopDuringTheAnalysisDrawsNothing();
};

void FileRunWorkerTest::everyWholeChunkReachesTheSinkInOrder_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("wholeChunks");
    QTest::newRow("remainder left out") << 1024 << 1 << 5 * 1024 + 700 << 5;
    QTest::newRow("exactly whole chunks, stereo") << 2048 << 2 << 3 * 2048 << 3;
    QTest::newRow("one frame short of a second chunk") << 1024 << 1 << 2 * 1024 - 1 << 1;
    QTest::newRow("shorter than one chunk") << 4096 << 2 << 4095 << 0;
}

void FileRunWorkerTest::everyWholeChunkReachesTheSinkInOrder()
{
    QFETCH(int, chunkSize);
    QFETCH(int, channels);
    QFETCH(int, frames);
    QFETCH(int, wholeChunks);
    QTemporaryDir dir;
    WavFixture fixture;
    fixture.channels = channels;
    fixture.frames = generateFrames(frames, channels, [chunkSize](qint64 frame, int) {
        return toneOnBin(frame % chunkSize, chunkSize, firstBin + static_cast<int>(frame / chunkSize), 8000);
    });
    const QString path = dir.filePath(QStringLiteral("tones.wav"));
    QVERIFY(writeWav(path, fixture));

    SinkLog log;
    RunRecorder recorder;
    std::shared_ptr<const std::vector<double>> analysedLevels;
    FileRun run({path, chunkSize, nullptr}, log.sink(), std::make_shared<std::atomic<bool>>(false), recorder.hooks(),
                [&](std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>> levels, const QByteArray &) {
                    analysedLevels = std::move(levels);
                });
    run.start(nullptr);
    run.join();

    QVERIFY2(recorder.failures().isEmpty(), qPrintable(recorder.failures().join('\n')));
    QVERIFY(recorder.finished());
    QCOMPARE(log.begins, 1);
    QCOMPARE(static_cast<int>(log.indices.size()), wholeChunks);
    QVERIFY(analysedLevels);
    for (int j = 0; j < wholeChunks; ++j) {
        const auto at = static_cast<size_t>(j);
        QCOMPARE(log.indices[at], j);
        const double peak = (firstBin + j) * (1.0 / (chunkSize * (1.0 / fixture.sampleRate)));
        QCOMPARE(log.entries[at], FreqEntry(static_cast<size_t>(channels), peak));
        QCOMPARE(log.levels[at], (*analysedLevels)[at]);
    }
    // One repaint request per chunk and a last one at the end.
    QCOMPARE(recorder.repaints(), wholeChunks + 1);
}

// The stop flag is set while the analysis streams a long file: the run abandons it, hands nothing to
// the sink, reports no failure and lets go of the file.
void FileRunWorkerTest::stopDuringTheAnalysisDrawsNothing()
{
    QTemporaryDir dir;
    WavFixture fixture;
    // 32 MiB of 16-bit mono noise: far more chunks of 64 frames than the test needs to set the flag.
    QByteArray samples(32 << 20, Qt::Uninitialized);
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    fixture.dataTail = samples;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeWav(path, fixture));

    SinkLog log;
    RunRecorder recorder;
    bool analysed = false;
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    FileRun run({path, 64, nullptr}, log.sink(), stop, recorder.hooks(),
                [&](std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>>, const QByteArray &) {
                    analysed = true;
                });
    run.start(nullptr);
    while (!heldOpen(path) && !recorder.finished())
        QThread::yieldCurrentThread();
    *stop = true;
    run.join();

    QVERIFY(recorder.finished());
    QVERIFY(!analysed);
    QCOMPARE(log.begins, 0);
    QVERIFY(log.indices.empty());
    QVERIFY(recorder.failures().isEmpty());
    QVERIFY(!heldOpen(path));
}

QTEST_GUILESS_MAIN(FileRunWorkerTest)
#include "test_file_run_worker.moc"
