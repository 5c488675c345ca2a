// The video writer and sonoquill-render --video: containers and codecs, the sound carried over,
// the picture growing frame by frame from background and border to the renderer's own picture,
// the frame/chunk timing, every frame painted on the painting thread arriving whole and in order,
// the colours tagged as converted, cancel and failures leaving no file.

#include "painting/PicturePainter.h"
#include "model/RenderList.h"
#include "output/GrowingPicture.h"
#include "output/VideoEncoder.h"
#include "output/VideoEncoder.h"
#include "output/VideoWriter.h"
#include "output/VideoWriter.h"
#include "sound/ChunkAnalysis.h"
#include "sound/FftAnalyser.h"
#include "support/FileFaults.h"
#include "support/FailureText.h"
#include "support/ProgramRun.h"
#include "support/VideoProbe.h"
#include "support/WavFixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace WavFixtures;

namespace {

const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);
constexpr double toneHz = 440.0;

// `seconds` of sound: channel 0 a steady 440 Hz tone, further channels a tone rising from 200 Hz,
// at 30% of full scale.
WavFixture toneFixture(double seconds, int bits, int channels, int rate)
{
    WavFixture fixture;
    fixture.bitsPerSample = bits;
    fixture.channels = channels;
    fixture.sampleRate = static_cast<quint32>(rate);
    // full is the largest positive sample value for the bit depth, 2^(bits-1) - 1: 32767 for 16
    // bits and 127 for 8 bits. At 30% of it, a 16-bit tone peaks near 9830.
    const double full = std::ldexp(1.0, bits - 1) - 1;
    const double pi = std::acos(-1.0);
    // The frame count is rounded from seconds times rate. For example, 2.1 s at 44100 Hz gives
    // 92610 frames per channel.
    fixture.frames = generateFrames(std::llround(seconds * rate), channels, [=](qint64 i, int c) {
        const double t = static_cast<double>(i) / rate;
        // The rising tone's phase 2π(200t + 150t²) has an instantaneous frequency of 200 + 300t
        // Hz. That is 200 Hz at the start and 800 Hz at 2 s, so only channel 0 holds a steady 440
        // Hz.
        const double phase = c == 0 ? 2 * pi * toneHz * t : 2 * pi * (200 * t + 150 * t * t);
        const double value = 0.3 * full * std::sin(phase);
        // 8-bit WAV samples are unsigned around 128, while wider ones are signed around zero. So
        // an 8-bit value swings between about 90 and 166.
        return bits == 8 ? std::llround(128 + value) : std::llround(value);
    });
    return fixture;
}

// Runs the command-line program at the build-time path with these arguments. The tests read the
// exit code and stderr from the result.
ProgramRun render(const QStringList &arguments)
{
    return runProgram(renderBinary, arguments);
}

// Mean absolute difference per colour channel, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both images are brought to RGB32 so each scan line reads as QRgb words whatever the source
    // format. Alpha is not compared.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Images of different sizes return the largest possible difference, so every tolerance check
    // below fails for them.
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The sum covers three channels of every pixel. For example, a single pixel off by 96 in red,
    // in a 96x64 image, gives 96 / 18432 ≈ 0.005.
    return sum / (3.0 * x.width() * x.height());
}

// Pixels inside the border that differ clearly from the background.
int paintedPixels(const QImage &frame, const QColor &background)
{
    int count = 0;
    // Rows and columns start at 1 and stop one short of the edge, so the outermost ring of pixels
    // (the border) is never counted.
    for (int row = 1; row < frame.height() - 1; ++row)
        for (int col = 1; col < frame.width() - 1; ++col) {
            const QRgb p = frame.pixel(col, row);
            // A pixel counts only when its three channel differences add up to more than 60. This
            // keeps small codec noise around the background from counting as paint.
            if (std::abs(qRed(p) - background.red()) + std::abs(qGreen(p) - background.green()) +
                    std::abs(qBlue(p) - background.blue()) > 60)
                ++count;
        }
    return count;
}

// The peak frequency of 8192 decoded values from the middle of the sound.
double peakHz(const VideoProbe &probe)
{
    // 8192 values give frequency bins rate/8192 apart, about 5.4 Hz at 44100 Hz and 5.9 Hz at
    // 48000 Hz.
    constexpr size_t n = 8192;
    // With too little sound, -1 is returned, which lies far from the tone and fails the caller's
    // check.
    if (probe.sound.size() < n)
        return -1;
    // The window runs from (size - n)/2 to (size + n)/2, away from both ends. For example, 100800
    // values give positions 46304 to 54496.
    const std::vector<double> middle(probe.sound.begin() + static_cast<long>((probe.sound.size() - n) / 2),
                                     probe.sound.begin() + static_cast<long>((probe.sound.size() + n) / 2));
    FftAnalyser analyser;
    const Spectrum spectrum = analyser.getSpectrum(middle, probe.sampleRate);
    return getMaxFreq(spectrum.magnitudes, spectrum.frequencies);
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed as well and sorted by name, so any stray file left beside the
    // video shows up when two listings are compared.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// All test functions share one temporary folder that lasts as long as the test object. Rows that
// need the same WAV file write it once and reuse it afterwards.
class TestVideoWriter : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Qt runs initTestCase once, before the first test function.
    void initTestCase() { VideoEncoder::silenceLibraryLog(); }
    void containersAndSound_data();
    void containersAndSound();
    void growthFromBackgroundToPicture_data();
    void growthFromBackgroundToPicture();
    void frameTiming_data();
    void frameTiming();
    void pipelinedFramesEqualOneThreadPainting_data();
    void pipelinedFramesEqualOneThreadPainting();
    void cancelLeavesFormerFile_data();
    void cancelLeavesFormerFile();
    void fullDiskEndsBothThreads_data();
    void fullDiskEndsBothThreads();
    void commandFailures_data();
    void commandFailures();
};

void TestVideoWriter::containersAndSound_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("expectedVideo");
    QTest::addColumn<QString>("expectedAudio");
    QTest::addColumn<int>("expectedRate");

    // Each row gives the container suffix and the WAV format, then the codecs and the sample rate
    // the probe must report.
    QTest::newRow("mp4, 16-bit stereo 44100 Hz") << "mp4" << 16 << 2 << 44100 << "h264" << "aac" << 44100;
    QTest::newRow("mp4, 32-bit mono 48000 Hz") << "mp4" << 32 << 1 << 48000 << "h264" << "aac" << 48000;
    QTest::newRow("mkv, 8-bit mono 22050 Hz") << "mkv" << 8 << 1 << 22050 << "h264" << "aac" << 22050;
    // Opus is carried at 48000 Hz, so 44100 Hz sound must come back resampled to that rate.
    QTest::newRow("webm, 24-bit stereo 44100 Hz resampled for Opus")
        << "webm" << 24 << 2 << 44100 << "vp9" << "opus" << 48000;
    // The container is chosen from the suffix whatever its case: "MP4" must give the same codecs
    // as "mp4".
    QTest::newRow("MP4 suffix in capitals") << "MP4" << 16 << 1 << 44100 << "h264" << "aac" << 44100;
}

void TestVideoWriter::containersAndSound()
{
    QFETCH(QString, suffix);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QString, expectedVideo);
    QFETCH(QString, expectedAudio);
    QFETCH(int, expectedRate);

    // 2.1 s at 12 fps is 25.2 frames' worth of sound, which is not a whole number. This checks
    // that the count rounds up to 26, covering the tail.
    const double seconds = 2.1;
    const int fps = 12;
    // The name carries bits, channels and rate, so no two rows overwrite each other's WAV or
    // video.
    const QString wav = dir.filePath(QStringLiteral("tone-%1-%2-%3.wav").arg(bits).arg(channels).arg(rate));
    QVERIFY(writeWav(wav, toneFixture(seconds, bits, channels, rate)));
    const QString video = dir.filePath(QStringLiteral("tone-%1-%2-%3.%4").arg(bits).arg(channels).arg(rate).arg(suffix));

    VideoWriter::Settings settings;
    // The run settings are set by position, in the member order of RunSettings, rather than by
    // field name.
    settings.run = RunSettings{wav, 8, 2048, std::nullopt};
    settings.view.size = QSize(96, 64);
    settings.fps = fps;
    const VideoWriter::WriteResult result = VideoWriter(settings).write(video);
    // The failure text is compared first, so a failed write reports its message rather than a bare
    // outcome mismatch.
    QCOMPARE(failureText(result.failure), QString());
    QVERIFY(result.outcome == VideoWriter::Outcome::Written);

    const std::optional<VideoProbe> probe = probeVideo(video, true);
    QVERIFY(probe);
    QCOMPARE(probe->videoStreams, 1);
    QCOMPARE(probe->audioStreams, 1);
    QCOMPARE(probe->videoCodec, expectedVideo);
    QCOMPARE(probe->audioCodec, expectedAudio);
    QCOMPARE(probe->size, QSize(96, 64));
    QCOMPARE(probe->fps, double(fps));
    const qint64 soundFrames = std::llround(seconds * rate);
    // The decoded frame count must equal the writer's own count for the sound length. For example,
    // 92610 frames at 44100 Hz and 12 fps must give 26.
    QCOMPARE(static_cast<qint64>(probe->frames.size()), VideoWriter::frameCount(soundFrames, rate, fps));
    // Converted as BT.601 limited range from sRGB, and said so, so players convert back the same way.
    QCOMPARE(probe->colourMatrix, QStringLiteral("smpte170m"));
    QCOMPARE(probe->colourRange, QStringLiteral("tv"));
    QCOMPARE(probe->colourPrimaries, QStringLiteral("bt709"));
    QCOMPARE(probe->sampleRate, expectedRate);
    QCOMPARE(probe->channels, channels);
    // As long as the sound within one frame, and the tone still there (within two bins of 8192).
    QVERIFY2(std::abs(probe->soundSeconds() - seconds) <= 1.0 / fps,
             qPrintable(QStringLiteral("%1 s of sound").arg(probe->soundSeconds())));
    // Two bins of 8192 allow about 10.8 Hz at 44100 Hz and 11.7 Hz at 48000 Hz. The sound length
    // check above allows 1/12 s.
    QVERIFY2(std::abs(peakHz(*probe) - toneHz) <= 2.0 * expectedRate / 8192,
             qPrintable(QStringLiteral("peak at %1 Hz").arg(peakHz(*probe))));
}

void TestVideoWriter::growthFromBackgroundToPicture_data()
{
    // The algorithm is kept as text because it is passed on the command line, not through
    // Settings.
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QColor>("background");

    QTest::newRow("Illuminate Snake, mp4") << "8" << "mp4" << QStringList() << QColor(Qt::white);
    QTest::newRow("Spiraling Circles, zoomed and panned, dark background, mkv")
        << "10" << "mkv"
        << QStringList{QStringLiteral("--zoom"), QStringLiteral("1.5"), QStringLiteral("--center"),
                       QStringLiteral("0.2,-0.1")}
        << QColor(0x20, 0x30, 0x40);
    QTest::newRow("Sporadic Squares with a seed, webm")
        << "12" << "webm" << QStringList{QStringLiteral("--seed"), QStringLiteral("7")} << QColor(Qt::white);
}

void TestVideoWriter::growthFromBackgroundToPicture()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, suffix);
    QFETCH(QStringList, view);
    QFETCH(QColor, background);
    // At crf 0 H.264 keeps what it is given exactly and VP9 nearly: the frames must be the
    // pictures as 4:2:0 shows them, to a tenth of a level per colour channel on average.
    const double tolerance = 0.1;

    const QString wav = dir.filePath(QStringLiteral("growth.wav"));
    if (!QFile::exists(wav))
        QVERIFY(writeWav(wav, toneFixture(3.0, 16, 2, 44100)));
    // Each row names its video and PNG after its algorithm, so the rows stay apart while sharing
    // one WAV.
    const QString stem = dir.filePath(QStringLiteral("growth-") + algorithm);
    const QString video = stem + QLatin1Char('.') + suffix;
    const QString png = stem + QStringLiteral(".png");
    // The same arguments serve both the video run and the PNG run. This makes the PNG the finished
    // picture the last frame must match.
    const QStringList common = QStringList{QStringLiteral("-a"), algorithm, QStringLiteral("-c"), QStringLiteral("1024"),
                                           QStringLiteral("--size"), QStringLiteral("160x120"),
                                           QStringLiteral("--background"), background.name()} +
                               view + QStringList{wav};
    // 3 s of sound at 10 fps gives exactly 30 frames. The frame-count rules below add no extra
    // frame when the sound ends on a frame's start.
    const ProgramRun videoRun = render(QStringList{QStringLiteral("--video"), video, QStringLiteral("--fps"),
                                            QStringLiteral("10"), QStringLiteral("--crf"), QStringLiteral("0")} +
                                common);
    QCOMPARE(videoRun.exitCode, 0);
    // Empty stderr means a successful export prints nothing at all, not even warnings.
    QCOMPARE(videoRun.err, QString());
    QCOMPARE(render(QStringList{QStringLiteral("-o"), png} + common).exitCode, 0);

    const std::optional<VideoProbe> probe = probeVideo(video, true);
    QVERIFY(probe);
    // 30 frames means the last one is index 29 and the one before it index 28, as checked below.
    QCOMPARE(static_cast<int>(probe->frames.size()), 30);

    // The first frame: a full pass over an empty picture.
    QImage empty(160, 120, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter sits in its own block so it is destroyed, and painting ended, before the
        // image is read.
        QPainter qp(&empty);
        // An empty render list gives only the background and border, which is what frame 0 must
        // show.
        PicturePainter(160, 120).paint(qp, RenderList(), background);
    }
    // The reference pictures go through the same 4:2:0 conversion as the video, so only the
    // codec's own loss is left to the tolerance.
    const QImage first = throughYuv420(empty);
    const QImage finished = throughYuv420(QImage(png));
    QVERIFY(!finished.isNull());
    const double firstOff = meanDifference(probe->frames.front(), first);
    const double lastOff = meanDifference(probe->frames.back(), finished);
    QVERIFY2(firstOff <= tolerance, qPrintable(QStringLiteral("first frame off by %1").arg(firstOff)));
    QVERIFY2(lastOff <= tolerance, qPrintable(QStringLiteral("last frame off by %1").arg(lastOff)));
    // The measure tells pictures apart: the frame before the last is not yet the finished picture.
    QVERIFY2(meanDifference(probe->frames[28], finished) > tolerance,
             qPrintable(QStringLiteral("frame 28 off by %1").arg(meanDifference(probe->frames[28], finished))));

    // Painting only adds: what is painted stays painted (a little slack for the codec's edges).
    const int slack = 160 * 120 / 200;
    // Frame 0 must have no painted pixels at all: painting starts from an empty picture.
    int before = paintedPixels(probe->frames.front(), background);
    QCOMPARE(before, 0);
    // Each frame may drop at most slack pixels, 160*120/200 = 96, below the most painted so far.
    for (size_t k = 1; k < probe->frames.size(); ++k) {
        const int now = paintedPixels(probe->frames[k], background);
        QVERIFY2(now >= before - slack, qPrintable(QStringLiteral("frame %1: %2 painted pixels after %3")
                                                       .arg(k)
                                                       .arg(now)
                                                       .arg(before)));
        // before keeps the running maximum. Small drops therefore cannot add up frame after frame,
        // since each frame is measured against the highest count seen.
        before = std::max(before, now);
    }
    // At least one frame must have painted something, or the checks above would pass on a video
    // that never grows.
    QVERIFY(before > 0);
}

void TestVideoWriter::frameTiming_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("expectedChunks");

    // Frame 0 is at time 0, and no chunk starts before it.
    QTest::newRow("frame 0 shows nothing") << qint64(0) << 1024 << 44100 << 30 << qint64(0);
    // 1470 frames of sound per video frame: chunks starting at 0 and 1024 lie before it.
    QTest::newRow("frame 1 at 44100 Hz, 30 fps") << qint64(1) << 1024 << 44100 << 30 << qint64(2);
    // Chunk k starts exactly at frame k's time: not before it, so not shown yet.
    QTest::newRow("a chunk starting on the frame's time waits") << qint64(5) << 1024 << 30720 << 30 << qint64(5);
    // Frame 7 at 60 fps is at 7*44100/60 = 5145 sound frames. Only chunk 0 starts before it, since
    // chunk 1 starts at 131072.
    QTest::newRow("long chunks, several frames each") << qint64(7) << 131072 << 44100 << 60 << qint64(1);
    // Frame 108000 at 30 fps is 3600 s, or 691200000 sound frames at 192000 Hz. Products such as
    // 108000*192000 exceed 32 bits. 691200000/1024 = 675000 exactly, so chunk 675000 waits and
    // 675000 chunks are shown.
    QTest::newRow("an hour in, no overflow") << qint64(30 * 3600) << 1024 << 192000 << 30 << qint64(675000);
}

void TestVideoWriter::frameTiming()
{
    QFETCH(qint64, frame);
    QFETCH(int, chunkSize);
    QFETCH(int, rate);
    QFETCH(int, fps);
    QFETCH(qint64, expectedChunks);
    // chunksBefore counts the chunks whose start lies strictly before the frame's time. The
    // frame's time is frame*rate/fps sound frames.
    QCOMPARE(VideoWriter::chunksBefore(frame, chunkSize, rate, fps), expectedChunks);

    // The frame count covers the sound: one more frame as soon as the sound runs past a frame's start.
    QCOMPARE(VideoWriter::frameCount(rate, rate, fps), qint64(fps));
    // One sound frame past a whole second starts another frame, so the count becomes fps + 1.
    QCOMPARE(VideoWriter::frameCount(rate + 1, rate, fps), qint64(fps + 1));
    // Empty sound still gets one frame, the empty picture.
    QCOMPARE(VideoWriter::frameCount(0, rate, fps), qint64(1));
}

void TestVideoWriter::pipelinedFramesEqualOneThreadPainting_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("fps");
    // Rows give the algorithm, chunk size and frame rate, and the least number of frames that must
    // differ from the frame before.
    QTest::addColumn<int>("leastChanges"); // frames unlike the one before, at least

    // At 25 fps, each frame spans 1764 sound frames, so three or four 512-frame chunks land
    // between frames.
    QTest::newRow("Illuminate Snake, several chunks a frame") << 8 << 512 << 25 << 55;
    // At 30 fps, a frame spans 1470 sound frames, so an 8192-frame chunk starts only about every
    // 5.6 frames. Most frames repeat the one before, which leaves few changes.
    QTest::newRow("Spiraling Circles, frames without a new chunk") << 10 << 8192 << 30 << 13;
    QTest::newRow("Sporadic Squares with a seed, zoomed") << 12 << 2048 << 24 << 25;
}

void TestVideoWriter::pipelinedFramesEqualOneThreadPainting()
{
    QFETCH(int, algorithm);
    QFETCH(int, chunkSize);
    QFETCH(int, fps);
    QFETCH(int, leastChanges);

    const QString wav = dir.filePath(QStringLiteral("pipeline.wav"));
    if (!QFile::exists(wav))
        QVERIFY(writeWav(wav, toneFixture(2.5, 16, 2, 44100)));
    const QString video = dir.filePath(QStringLiteral("pipeline-%1.mp4").arg(algorithm));
    VideoWriter::Settings settings;
    settings.run.input = wav;
    settings.run.algorithm = algorithm;
    settings.run.chunkSize = chunkSize;
    // A fixed seed makes the random squares the same in the threaded export and in the repainting
    // below.
    settings.run.seed = 11;
    settings.view.size = QSize(96, 64);
    settings.fps = fps;
    settings.crf = 0; // lossless H.264: what comes back is exactly what was converted
    // Only Sporadic Squares is zoomed, so that row also covers a view that is not the default.
    settings.view.zoom = algorithm == 12 ? 1.7 : 1.0;
    settings.view.background = QColor(0x30, 0x20, 0x10);
    const VideoWriter::WriteResult result = VideoWriter(settings).write(video);
    QCOMPARE(failureText(result.failure), QString());
    QVERIFY(result.outcome == VideoWriter::Outcome::Written);
    const std::optional<VideoProbe> probe = probeVideo(video, true);
    QVERIFY(probe);

    // The same frames painted on this thread alone, one after the other.
    GrowingPicture picture(settings, 44100);
    // Analysis must finish before the picture is allocated and frames are painted.
    QVERIFY(picture.analyse(wav, nullptr).outcome == AnalysisOutcome::Done);
    QVERIFY(picture.allocate());
    // Both paths must agree on the frame count before frames are compared one by one.
    QCOMPARE(static_cast<qint64>(probe->frames.size()), picture.frameCount());
    // Many more frames than slots, so every slot is filled again while others are encoded.
    QVERIFY(picture.frameCount() >= 60);
    int changes = 0;
    QImage previous;
    for (qint64 k = 0; k < picture.frameCount(); ++k) {
        // Frames are painted in increasing order, each one built on the picture left by the one
        // before.
        const QImage expected = throughYuv420(picture.paintFrame(k));
        const QImage &got = probe->frames[static_cast<size_t>(k)];
        // The comparison is exact, not within a tolerance. The message still gives the mean
        // difference to show how far off a wrong frame is.
        QVERIFY2(got == expected, qPrintable(QStringLiteral("frame %1 of %2 off by %3")
                                                 .arg(k)
                                                 .arg(picture.frameCount())
                                                 .arg(meanDifference(got, expected))));
        // previous starts as a null image, so frame 0 always counts as one change.
        changes += expected != previous;
        previous = expected;
    }
    // The frames tell one another apart, so a frame repeated or skipped would show.
    QVERIFY2(changes >= leastChanges, qPrintable(QStringLiteral("%1 changes").arg(changes)));
}

void TestVideoWriter::cancelLeavesFormerFile_data()
{
    // The cancel test's WAV is 2 s of sound, which becomes 60 frames at the writer's default
    // settings.
    QTest::addColumn<qint64>("cancelAfter"); // frames written when Cancel comes; the video has 60

    QTest::newRow("after the first frame") << qint64(1);
    QTest::newRow("after three frames") << qint64(3);
    // Cancelling at 59 of 60 checks that an export almost done still leaves the former file
    // untouched.
    QTest::newRow("before the last frame") << qint64(59);
}

void TestVideoWriter::cancelLeavesFormerFile()
{
    QFETCH(qint64, cancelAfter);
    const QString folder = dir.filePath(QStringLiteral("cancel"));
    QVERIFY(QDir().mkpath(folder));
    const QString wav = dir.filePath(QStringLiteral("cancel.wav"));
    QVERIFY(writeWav(wav, toneFixture(2.0, 16, 2, 44100)));
    const QString video = QDir(folder).filePath(QStringLiteral("video.mp4"));
    // The former contents must be exactly what remains after the cancel.
    QVERIFY(writeFile(video, "what was there before"));

    std::atomic<bool> cancel{false};
    qint64 lastDone = 0;
    VideoWriter::Settings settings;
    settings.run.input = wav;
    settings.view.size = QSize(64, 48);
    // The progress callback raises the flag once done reaches cancelAfter. lastDone records the
    // last count seen, so any frame reported after the cancel would show.
    const VideoWriter writer(settings, [&](qint64 done, qint64) {
        lastDone = done;
        if (done == cancelAfter)
            cancel = true;
    });
    // The writer receives the flag's address and reads it while it works.
    const VideoWriter::WriteResult result = writer.write(video, &cancel);
    QVERIFY(result.outcome == VideoWriter::Outcome::Cancelled);
    // No progress may be reported after the one that raised the flag.
    QCOMPARE(lastDone, cancelAfter);
    // Only the former file may remain in the folder, with no hidden or partial files beside it.
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("video.mp4")});
    QFile file(video);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("what was there before"));
}

void TestVideoWriter::fullDiskEndsBothThreads_data()
{
    // Room 0 fails the very first write. The two larger rows fail partway, while frames are still
    // being painted.
    QTest::addColumn<qint64>("room"); // bytes a file may grow to

    // The whole video takes about 240 kB, written 64 kB at a time as it goes.
    QTest::newRow("no room for the header") << qint64(0);
    // 80000 bytes is about a third of the 240 kB video.
    QTest::newRow("full after a third") << qint64(80000);
    QTest::newRow("full after two thirds") << qint64(160000);
}

// A write that fails while frames are painted and encoded ends the whole export with the one line
// for it: the painting thread stops and is joined, and the former file stays.
void TestVideoWriter::fullDiskEndsBothThreads()
{
    QFETCH(qint64, room);
    const QString folder = dir.filePath(QStringLiteral("full-%1").arg(room));
    QVERIFY(QDir().mkpath(folder));
    const QString wav = dir.filePath(QStringLiteral("full.wav"));
    if (!QFile::exists(wav))
        QVERIFY(writeWav(wav, toneFixture(4.0, 16, 2, 44100)));
    const QString video = QDir(folder).filePath(QStringLiteral("video.mp4"));
    QVERIFY(writeFile(video, "what was there before"));

    VideoWriter::Settings settings;
    settings.run.input = wav;
    settings.run.algorithm = 8;
    settings.run.chunkSize = 1024;
    settings.view.size = QSize(320, 240);
    settings.crf = 0; // large frames, so the limit is met while frames are still painted
    qint64 lastDone = 0;
    // The size limit object exists only inside this lambda, around the write itself.
    const VideoWriter::WriteResult result = [&] {
        const FileSizeLimit full(room);
        return VideoWriter(settings, [&](qint64 done, qint64) { lastDone = done; }).write(video);
    }();
    QVERIFY(result.outcome == VideoWriter::Outcome::Failed);
    // The failure text must name the target file, not any other file written along the way.
    QCOMPARE(failureText(result.failure), QStringLiteral("The file %1 could not be saved.").arg(video));
    // Fewer than 120 frames reported shows that the export stopped at the failure instead of
    // painting on to the end.
    QVERIFY2(lastDone < 120, qPrintable(QStringLiteral("%1 frames written").arg(lastDone)));
    // The failed write must leave nothing else in the folder.
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("video.mp4")});
    QFile file(video);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("what was there before"));
}

void TestVideoWriter::commandFailures_data()
{
    // OUT and WAV are placeholders that the test replaces before running the program.
    QTest::addColumn<QStringList>("arguments"); // WAV stands for a readable sound file, OUT for the folder
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QString>("expectedMessage"); // the start of stderr's first line

    const QString folderMissing = QStringLiteral("OUT/missing/video.mp4");
    // Problems met while running end with exit code 1. Rejected arguments end with exit code 2,
    // before anything is written.
    QTest::newRow("folder missing") << QStringList{QStringLiteral("--video"), folderMissing, QStringLiteral("WAV")}
                                    << 1 << QStringLiteral("The file OUT/missing/video.mp4 could not be saved.");
    // taken.mp4 exists as a folder, so the video path points at something other than a regular
    // file.
    QTest::newRow("a folder in the way") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/taken.mp4"),
                                                        QStringLiteral("WAV")}
                                         << 1
                                         << QStringLiteral("The video OUT/taken.mp4 is not a regular file; only "
                                                           "regular files are replaced.");
    // noise.wav holds plain text, so the sound cannot be loaded.
    QTest::newRow("sound not a WAV file") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"),
                                                         QStringLiteral("OUT/noise.wav")}
                                          << 1
                                          << QStringLiteral("The file OUT/noise.wav could not be loaded: it is in no sound "
                                                            "format known here.");
    // An .avi suffix is not among the containers the writer accepts.
    QTest::newRow("unknown container") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.avi"),
                                                      QStringLiteral("WAV")}
                                       << 2 << QStringLiteral("sonoquill-render: --video takes a file ending in");
    // 161 is odd, and video sides must be even.
    QTest::newRow("odd side") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"),
                                             QStringLiteral("--size"), QStringLiteral("161x120"), QStringLiteral("WAV")}
                              << 2 << QStringLiteral("sonoquill-render: A video's --size needs even sides");
    QTest::newRow("fps 0") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"), QStringLiteral("--fps"),
                                          QStringLiteral("0"), QStringLiteral("WAV")}
                           << 2 << QStringLiteral("sonoquill-render: --fps takes a whole number from 1 to 240");
    QTest::newRow("crf 52") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"), QStringLiteral("--crf"),
                                           QStringLiteral("52"), QStringLiteral("WAV")}
                            << 2 << QStringLiteral("sonoquill-render: --crf takes a whole number from 0 to 51");
    QTest::newRow("fps without video") << QStringList{QStringLiteral("--fps"), QStringLiteral("25"), QStringLiteral("WAV")}
                                       << 2 << QStringLiteral("sonoquill-render: --fps needs --video.");
    QTest::newRow("video with an image") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"),
                                                        QStringLiteral("-o"), QStringLiteral("OUT/v.png"),
                                                        QStringLiteral("WAV")}
                                         << 2 << QStringLiteral("sonoquill-render: --video is the only output");
    QTest::newRow("two inputs") << QStringList{QStringLiteral("--video"), QStringLiteral("OUT/v.mp4"),
                                               QStringLiteral("WAV"), QStringLiteral("WAV")}
                                << 2 << QStringLiteral("sonoquill-render: --video takes a single input.");
}

void TestVideoWriter::commandFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, expectedExit);
    QFETCH(QString, expectedMessage);

    // Each row gets its own folder, named from its data tag with spaces replaced.
    const QString folder = dir.filePath(QStringLiteral("failures-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    // mkpath makes taken.mp4 a folder, and with it the row's folder as well.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/taken.mp4")));
    QVERIFY(writeFile(folder + QStringLiteral("/noise.wav"), "not a sound file"));
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    if (!QFile::exists(wav))
        QVERIFY(writeWav(wav, toneFixture(0.5, 16, 1, 44100)));
    // OUT is replaced anywhere inside an argument, while WAV is replaced only where it stands as a
    // whole argument.
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("OUT"), folder);
        if (argument == QLatin1String("WAV"))
            argument = wav;
    }
    const QStringList before = entriesOf(folder);

    const ProgramRun run = render(arguments);
    QCOMPARE(run.exitCode, expectedExit);
    // Only stderr's first line is checked against the start of the expected message.
    const QString firstLine = run.err.section(QLatin1Char('\n'), 0, 0);
    // The expected message names paths with OUT as well, so it gets the same folder substituted.
    QVERIFY2(firstLine.startsWith(QString(expectedMessage).replace(QStringLiteral("OUT"), folder)), qPrintable(firstLine));
    // A running failure must print exactly one line, ending in a newline.
    if (expectedExit == 1)
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QCOMPARE(entriesOf(folder), before);
}

// QTEST_MAIN supplies main and runs every private slot in order. The class is declared in this
// .cpp file, so its moc output is included here.
QTEST_MAIN(TestVideoWriter)
#include "test_video_writer.moc"
