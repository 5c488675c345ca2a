// File runs against an ALSA file PCM, which captures every byte played.

#include "runs/ChunkDrawing.h"
#include "brush/PaintBrush.h"
#include "devices/DevicePlayback.h"
#include "devices/PlaybackRun.h"
#include "model/RenderList.h"
#include "runs/FileRun.h"
#include "sound/SoundDevices.h"
#include "support/RunRecorder.h"
#include "support/WavFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace WavFixtures;

namespace {
// Frames per chunk, used by every FileRun here and to size the fixtures. With 3 * 1024 + 100
// frames, the last 100 frames never fill a chunk.
constexpr int chunk = 1024;

// A DevicePlayback when the run should play, otherwise null, which makes FileRun render without
// sound as silentRenderPlaysNothing relies on.
std::unique_ptr<FilePlayback> playbackIf(bool playmusic)
{
    return playmusic ? std::make_unique<DevicePlayback>() : nullptr;
}

// Records drawn into the list; with drawingWith(brush, 1) each chunk drawn is expected to add one.
int recordCount(const RenderList &rl)
{
    return rl.view().length();
}

// A missing or unreadable capture file gives an empty array, which the checks treat as nothing
// played.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class PlaybackCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void playsExactlyTheWholeChunks_data();
    void playsExactlyTheWholeChunks();
    void silentRenderPlaysNothing();
    void vanishedFileEndsInOrder();
    void noOutputDeviceEndsInOrder();
    void playbackFromAFrame_data();
    void playbackFromAFrame();
};

// One row for each sample width, including 8-bit unsigned and 24-bit packed, so byte order and
// packing are checked per format.
void PlaybackCaptureTest::playsExactlyTheWholeChunks_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::newRow("8-bit unsigned stereo") << 8 << 2;
    QTest::newRow("16-bit stereo") << 16 << 2;
    QTest::newRow("24-bit packed mono") << 24 << 1;
    QTest::newRow("32-bit stereo") << 32 << 2;
}

// M whole chunks and a remainder r: exactly the M blocks are played, byte for byte as stored, one
// chunk drawn before each block.
void PlaybackCaptureTest::playsExactlyTheWholeChunks()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QTemporaryDir dir;
    // Sends ALSA output to a file PCM under the temporary folder, so every byte the run plays can
    // be read back from pcm.outPath. It must be set up before the run opens the device.
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path());
    QVERIFY(pcm.ok);

    const int wholeChunks = 3;
    WavFixture fixture;
    fixture.bitsPerSample = bits;
    fixture.channels = channels;
    fixture.sampleRate = 22050;
    // 3 * 1024 + 100 frames with values over -32760..32760, differing per frame and channel, so a
    // swapped or shifted byte shows in the comparison.
    fixture.frames = generateFrames(wholeChunks * chunk + 100, channels, [](qint64 frame, int channel) {
        return (frame * 7919 + channel * 104729) % 65521 - 32760;
    });
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(path, fixture));

    RenderList rl;
    PaintBrush brush(rl);
    RunRecorder recorder;
    // The stop flag stays false so the run goes to the end of the file; the recorder's hooks
    // collect failures, the finish and repaints.
    FileRun run({path, chunk, playbackIf(true)}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(false),
                recorder.hooks());
    // join blocks until the worker ends, so the checks below see its final state.
    run.start(nullptr);
    run.join();

    QVERIFY2(recorder.failures().isEmpty(), qPrintable(recorder.failures().join('\n')));
    QVERIFY(recorder.finished());
    QCOMPARE(recordCount(rl), wholeChunks);
    // Only the whole chunks are expected: for 16-bit stereo that is 3 * 1024 * 2 * 2 = 12288
    // bytes, and the 100-frame tail is left out.
    const QByteArray expected = encodeFrames(fixture).left(wholeChunks * chunk * channels * fixture.sampleWidth());
    const QByteArray played = readAll(pcm.outPath);
    // Comparing sizes first gives a readable message before the full byte comparison.
    QCOMPARE(played.size(), expected.size());
    QVERIFY(played == expected);
}

void PlaybackCaptureTest::silentRenderPlaysNothing()
{
    QTemporaryDir dir;
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path());
    QVERIFY(pcm.ok);
    WavFixture fixture;
    // Width, channels and rate are the fixture's defaults; 4 whole chunks and no remainder.
    fixture.frames = generateFrames(4 * chunk, 1, [](qint64 frame, int) { return frame % 200 - 100; });
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    QVERIFY(writeWav(path, fixture));

    RenderList rl;
    PaintBrush brush(rl);
    RunRecorder recorder;
    FileRun run({path, chunk, nullptr}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(false),
                recorder.hooks());
    run.start(nullptr);
    run.join();
    QCOMPARE(recordCount(rl), 4);
    // One repaint request per chunk and a last one at the end.
    QCOMPARE(recorder.repaints(), 5);
    // With null playback nothing may reach the PCM.
    QVERIFY(readAll(pcm.outPath).isEmpty());
}

// The file is gone between the check and the worker: the worker ends in order, says why, draws
// and plays nothing.
void PlaybackCaptureTest::vanishedFileEndsInOrder()
{
    QTemporaryDir dir;
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path());
    QVERIFY(pcm.ok);
    // The file is never written, so the path names nothing when the run starts.
    const QString path = dir.filePath(QStringLiteral("gone.wav"));
    // Both the silent and the playing run must fail the same way, at loading, before any device is
    // opened.
    for (bool playmusic : {false, true}) {
        RenderList rl;
        PaintBrush brush(rl);
        RunRecorder recorder;
        FileRun run({path, chunk, playbackIf(playmusic)}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(false),
                    recorder.hooks());
        run.start(nullptr);
        run.join();
        QVERIFY(recorder.finished());
        // Exactly one failure, the load message, and nothing more.
        QCOMPARE(recorder.failures(), QStringList{QStringLiteral("The file %1 could not be loaded.").arg(path)});
        QCOMPARE(recordCount(rl), 0);
        QVERIFY(readAll(pcm.outPath).isEmpty());
    }
}

// No output device: nothing is drawn or played, the worker says why and ends; a silent render of
// the same file right after works.
void PlaybackCaptureTest::noOutputDeviceEndsInOrder()
{
    QTemporaryDir dir;
    // The WAV is still written, so only opening the output can fail.
    QVERIFY(sonoquill_test::sound::useNoDevice(dir.path()));
    WavFixture fixture;
    fixture.frames = generateFrames(2 * chunk, 1, [](qint64 frame, int) { return frame % 50; });
    const QString path = dir.filePath(QStringLiteral("b.wav"));
    QVERIFY(writeWav(path, fixture));

    RenderList rl;
    PaintBrush brush(rl);
    RunRecorder played;
    FileRun run({path, chunk, playbackIf(true)}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(false),
                played.hooks());
    run.start(nullptr);
    run.join();
    QVERIFY(played.finished());
    QCOMPARE(played.failures().size(), 1);
    // Only the prefix is checked, since the text after the colon comes from the sound library.
    QVERIFY2(played.failures().first().startsWith(QStringLiteral("The file %1 could not be played: ").arg(path)),
             qPrintable(played.failures().first()));
    QCOMPARE(recordCount(rl), 0);

    RunRecorder silent;
    // It reuses the same brush and list: the count going from 0 to 2 for two chunks shows the
    // failed run left no records.
    FileRun again({path, chunk, nullptr}, drawingWith(brush, 1), std::make_shared<std::atomic<bool>>(false),
                  silent.hooks());
    again.start(nullptr);
    again.join();
    QVERIFY(silent.failures().isEmpty());
    QCOMPARE(recordCount(rl), 2);
}

void PlaybackCaptureTest::playbackFromAFrame_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("firstFrame");
    QTest::addColumn<bool>("plays"); // false: the frame lies past the end, the run fails
    QTest::newRow("8-bit stereo, mid-block") << 8 << 2 << qint64(1000) << true;
    QTest::newRow("16-bit mono, from the start") << 16 << 1 << qint64(0) << true;
    QTest::newRow("24-bit packed stereo, a chunk in") << 24 << 2 << qint64(chunk) << true;
    QTest::newRow("32-bit mono, the last frame") << 32 << 1 << qint64(3 * chunk + 99) << true;
    // Starting exactly at the frame count plays zero bytes yet succeeds; one frame later the run
    // fails to load.
    QTest::newRow("16-bit mono, at the end") << 16 << 1 << qint64(3 * chunk + 100) << true;
    QTest::newRow("16-bit mono, past the end") << 16 << 1 << qint64(3 * chunk + 101) << false;
}

// A playback run plays exactly the stored frames from its first frame to the end of the file, in
// blocks that need not divide them, and draws nothing.
void PlaybackCaptureTest::playbackFromAFrame()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(qint64, firstFrame);
    QFETCH(bool, plays);
    QTemporaryDir dir;
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path());
    QVERIFY(pcm.ok);
    WavFixture fixture;
    fixture.bitsPerSample = bits;
    fixture.channels = channels;
    fixture.frames = generateFrames(3 * chunk + 100, channels, [](qint64 frame, int channel) {
        return (frame * 7919 + channel * 104729) % 65521 - 32760;
    });
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(path, fixture));

    RunRecorder recorder;
    // 700 is the block size; it divides neither the chunk nor the 3172 frames. From frame 1000
    // that gives 2172 frames, three full blocks of 700 and one of 72.
    PlaybackRun run({path, firstFrame, 700}, std::make_shared<std::atomic<bool>>(false), recorder.hooks());
    run.start(nullptr);
    run.join();
    QVERIFY(recorder.finished());
    // A playback run has no drawing, so it asks for no repaint, not even at the end.
    QCOMPARE(recorder.repaints(), 0);
    const QByteArray played = readAll(pcm.outPath);
    if (!plays) {
        QCOMPARE(recorder.failures(), QStringList{QStringLiteral("The file %1 could not be loaded.").arg(path)});
        QVERIFY(played.isEmpty());
        return;
    }
    QVERIFY2(recorder.failures().isEmpty(), qPrintable(recorder.failures().join('\n')));
    // For 8-bit stereo from frame 1000 the offset is 1000 * 2 * 1 = 2000 bytes, leaving 4344 bytes
    // to match.
    const QByteArray expected = encodeFrames(fixture).mid(static_cast<int>(firstFrame * channels * fixture.sampleWidth()));
    QCOMPARE(played.size(), expected.size());
    QVERIFY(played == expected);
}

// Runs the tests without a GUI application, since none of them open a window.
QTEST_GUILESS_MAIN(PlaybackCaptureTest)
#include "test_playback_capture.moc"
