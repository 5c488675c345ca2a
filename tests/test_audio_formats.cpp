// Sound files of any format through the decoder, the analysis and sonoquill-render: every format
// against the canonical WAV holding the same samples (lossless) or the 16-bit WAV the ffmpeg tool
// converts it to (lossy, float), names that lie, files that hold no sound, gapless MP3, damaged
// packets, videos and recipes of compressed files. Fixtures are written by the ffmpeg tool.

#include "sound/AudioDecoder.h"
#include "sound/SoundSource.h"
#include "support/FfmpegTool.h"
#include "support/ProgramRun.h"
#include "support/VideoProbe.h"
#include "support/WavFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Path of the sonoquill-render program, taken from a build-time macro; every test here that runs
// the renderer starts this binary.
const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);
// Frames per analysis chunk, given to the renderer with -c and to the analysis calls; for example
// 1.5 s at 44100 Hz is 66150 frames, which makes 64 whole chunks (65536 frames) and leaves 614
// frames that form no chunk.
constexpr int chunk = 1024;

// A canonical PCM WAV of `seconds` of a gliding tone per channel, each channel its own pitch, so
// peaks move from chunk to chunk and differ between channels.
QString writeCanonical(const QString &path, int channels, int bits, int rate, double seconds = 1.2)
{
    WavFixtures::WavFixture wav;
    wav.channels = channels;
    wav.bitsPerSample = bits;
    wav.sampleRate = static_cast<quint32>(rate);
    // The peak is 40% of full scale, so lossy codecs have headroom and do not clip: 16 bits gives
    // 0.4 * 32768 = 13107.2, 8 bits gives 51.2 around the unsigned midpoint, and 32 bits still
    // fits in qint64.
    const double amplitude = 0.4 * std::ldexp(1.0, bits - 1);
    // The frame count is seconds * rate truncated, so 1.5 s at 44100 Hz gives 66150 frames and
    // seconds = 0 gives a file with no frames, which the "FLAC of no samples" row relies on.
    wav.frames = WavFixtures::generateFrames(static_cast<qint64>(seconds * rate), channels, [&](qint64 i, int c) {
        const double t = static_cast<double>(i) / rate;
        // Channel c sits at 300 + 170c Hz (channel 0 at 300 Hz, channel 5 at 1150 Hz), and the
        // inner 1.5 Hz sine swings the phase by up to 4 radians, so each pitch glides and the
        // spectral peaks move between 1024-frame chunks.
        const double value = amplitude * std::sin(2 * M_PI * (300 + 170 * c) * t + 4 * std::sin(2 * M_PI * 1.5 * t));
        return static_cast<qint64>(std::lround(value)) + (bits == 8 ? 128 : 0); // 8-bit samples are unsigned
    });
    // An empty string means success, so callers can QCOMPARE against QString() and still see the
    // path in the failure output when writing fails.
    return WavFixtures::writeWav(path, wav) ? QString() : QStringLiteral("cannot write %1").arg(path);
}

// Holds one renderer run together with the files it wrote; a file that cannot be opened leaves its
// array empty, and a missing PNG leaves a null picture.
struct Rendered {
    ProgramRun run;
    QByteArray analysis;
    QByteArray shapes;
    QImage picture;
};

// Renders one input with Illuminate Snake (which draws from every entry and level) at a fixed seed.
Rendered render(const QTemporaryDir &dir, const QString &input, const QString &tag)
{
    const QString base = dir.filePath(tag);
    Rendered r;
    // The seed, size and chunk length are fixed, so two runs on the same samples must give
    // byte-identical output; the tag makes the output names differ, so two renders can share one
    // directory.
    r.run = runProgram(renderBinary, {QStringLiteral("-a"), QStringLiteral("8"), QStringLiteral("-c"),
                                      QString::number(chunk), QStringLiteral("--seed"), QStringLiteral("7"),
                                      QStringLiteral("--size"), QStringLiteral("240x160"), QStringLiteral("--analysis"),
                                      base + QStringLiteral(".analysis"), QStringLiteral("--shapes"),
                                      base + QStringLiteral(".shapes"), QStringLiteral("-o"), base + QStringLiteral(".png"),
                                      input});
    // When the open fails the field stays empty instead of failing here; compareRenders then
    // catches it through its line count and its equality checks.
    QFile analysis(base + QStringLiteral(".analysis"));
    if (analysis.open(QIODevice::ReadOnly))
        r.analysis = analysis.readAll();
    QFile shapes(base + QStringLiteral(".shapes"));
    if (shapes.open(QIODevice::ReadOnly))
        r.shapes = shapes.readAll();
    r.picture.load(base + QStringLiteral(".png"));
    return r;
}

// Builds the failure message for a run: its exit code and everything it wrote to stderr.
QString describe(const ProgramRun &run)
{
    return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(run.err);
}

// The renderer's outputs for `input` equal those for `reference`: analysis lines, shape lines and
// the picture's pixels (the files differ only in the recipe they carry).
void compareRenders(const QTemporaryDir &dir, const QString &input, const QString &reference)
{
    // Both renders use the same directory and settings, so any difference in output can only come
    // from how the two inputs decode.
    const Rendered got = render(dir, input, QStringLiteral("got"));
    const Rendered want = render(dir, reference, QStringLiteral("want"));
    QVERIFY2(got.run.exitCode == 0, qPrintable(describe(got.run)));
    QVERIFY2(want.run.exitCode == 0, qPrintable(describe(want.run)));
    // Any message at all on stderr fails the input, including a damage warning, so the encoded
    // file must decode cleanly.
    QVERIFY2(got.run.err.isEmpty(), qPrintable(got.run.err));
    // Requiring more than 10 analysis lines stops two empty or failed analyses from comparing
    // equal; 1.2 s of sound gives about 51 chunks of 1024 frames.
    QVERIFY(want.analysis.count('\n') > 10);
    QCOMPARE(got.analysis, want.analysis);
    QCOMPARE(got.shapes, want.shapes);
    QVERIFY(!want.picture.isNull());
    // QImage equality compares the format and every pixel, so this holds only when both renders
    // drew exactly the same shapes.
    QVERIFY(got.picture == want.picture);
}

} // namespace

// Uses QtTest's data-driven style: each slot ending in _data fills a table, and the slot of the
// same name runs once per row.
class TestAudioFormats : public QObject {
    Q_OBJECT

private slots:
    void samplesEqualTheirWav_data();
    void samplesEqualTheirWav();
    void namesThatLie_data();
    void namesThatLie();
    void noSoundRefused_data();
    void noSoundRefused();
    void gaplessMp3();
    void damagedPacketsSkipped();
    void decodedAnalysisIsStreamed();
    void videoCarriesTheSound_data();
    void videoCarriesTheSound();
    void recipeOfCompressedFile();
};

// In lossless rows the decoded samples must match the canonical WAV exactly; lossy and float rows
// are compared with ffmpeg's own 16-bit decoding of the encoded file instead.
void TestAudioFormats::samplesEqualTheirWav_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<bool>("lossless");   // compared with the canonical WAV, else with ffmpeg's 16-bit WAV
    // For example, 8-bit AIFF must come out as 1 byte a sample, 24-bit as 3 and 32-bit as 4, while
    // lossy and float sources come out as 2.
    QTest::addColumn<int>("decodedWidth"); // bytes a sample as the decoder presents it
    QTest::addColumn<int>("decodedRate");

    // Builds the ffmpeg arguments that choose the audio codec, "-c:a" followed by the name.
    const auto codec = [](const char *name) { return QStringList{QStringLiteral("-c:a"), QString::fromLatin1(name)}; };
    QTest::newRow("FLAC 16-bit stereo") << 2 << 16 << 44100 << "flac" << codec("flac") << true << 2 << 44100;
    QTest::newRow("FLAC 24-bit stereo") << 2 << 24 << 44100 << "flac" << codec("flac") << true << 3 << 44100;
    QTest::newRow("FLAC 6 channels") << 6 << 16 << 44100 << "flac" << codec("flac") << true << 2 << 44100;
    QTest::newRow("FLAC mono") << 1 << 16 << 44100 << "flac" << codec("flac") << true << 2 << 44100;
    QTest::newRow("FLAC 48 kHz") << 2 << 16 << 48000 << "flac" << codec("flac") << true << 2 << 48000;
    QTest::newRow("ALAC 24-bit .m4a") << 2 << 24 << 44100 << "m4a" << codec("alac") << true << 3 << 44100;
    QTest::newRow("ALAC 16-bit .m4a") << 2 << 16 << 44100 << "m4a" << codec("alac") << true << 2 << 44100;
    QTest::newRow("AIFF 16-bit") << 2 << 16 << 44100 << "aiff" << codec("pcm_s16be") << true << 2 << 44100;
    QTest::newRow("AIFF 8-bit") << 1 << 8 << 44100 << "aiff" << codec("pcm_s8") << true << 1 << 44100;
    QTest::newRow("AIFF 24-bit") << 2 << 24 << 44100 << "aiff" << codec("pcm_s24be") << true << 3 << 44100;
    QTest::newRow("WavPack 16-bit") << 2 << 16 << 44100 << "wv" << codec("wavpack") << true << 2 << 44100;
    QTest::newRow("WAV extensible 24-bit") << 2 << 24 << 44100 << "wav" << codec("pcm_s24le") << true << 3 << 44100;
    QTest::newRow("WAV extensible 6 channels") << 6 << 16 << 44100 << "wav" << codec("pcm_s16le") << true << 2 << 44100;
    QTest::newRow("WAV 32-bit integer") << 2 << 32 << 44100 << "wav" << codec("pcm_s32le") << true << 4 << 44100;
    QTest::newRow("MP3 stereo") << 2 << 16 << 44100 << "mp3" << codec("libmp3lame") << false << 2 << 44100;
    QTest::newRow("MP3 mono") << 1 << 16 << 44100 << "mp3" << codec("libmp3lame") << false << 2 << 44100;
    QTest::newRow("AAC .m4a") << 2 << 16 << 44100 << "m4a" << codec("aac") << false << 2 << 44100;
    QTest::newRow("AAC 6 channels") << 6 << 16 << 48000 << "m4a" << codec("aac") << false << 2 << 48000;
    QTest::newRow("Vorbis") << 2 << 16 << 44100 << "ogg" << codec("libvorbis") << false << 2 << 44100;
    // The source is 44100 Hz, but this row expects the decoder to report 48000 Hz.
    QTest::newRow("Opus at 48 kHz") << 2 << 16 << 44100 << "opus" << codec("libopus") << false << 2 << 48000;
    // 24-bit samples stored as 32-bit floats; the row expects them as 2-byte samples and compares
    // them with the 16-bit reference, like the lossy codecs.
    QTest::newRow("float WAV") << 2 << 24 << 44100 << "wav" << codec("pcm_f32le") << false << 2 << 44100;
}

void TestAudioFormats::samplesEqualTheirWav()
{
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(QString, suffix);
    QFETCH(QStringList, encoding);
    QFETCH(bool, lossless);
    QFETCH(int, decodedWidth);
    QFETCH(int, decodedRate);

    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    QCOMPARE(writeCanonical(canonical, channels, bits, rate), QString());
    const QString encoded = dir.filePath(QStringLiteral("encoded.") + suffix);
    // ffmpegConvert also returns an empty string on success, so a failed conversion shows its
    // message in the comparison.
    QCOMPARE(ffmpegConvert(canonical, encoding, encoded), QString());

    AudioDecoder decoder;
    QVERIFY2(decoder.open(encoded), qPrintable(decoder.errorString()));
    // The stream's shape is checked on the decoder directly, before the renderer runs, so a wrong
    // width or rate points at the decoder rather than the drawing.
    QCOMPARE(decoder.channels(), channels);
    QCOMPARE(decoder.sampleWidth(), decodedWidth);
    QCOMPARE(decoder.sampleRate(), decodedRate);

    QString reference = canonical;
    // ffmpeg's decoding of the same encoded file is the reference; comparing with the original
    // canonical WAV would fail on codec loss alone.
    if (!lossless) {
        reference = dir.filePath(QStringLiteral("by-hand.wav"));
        QCOMPARE(ffmpegToPcm16(encoded, reference), QString());
    }
    // Equal analysis lines, shape lines and pixels mean the decoder handed the renderer the same
    // samples as the reference WAV.
    compareRenders(dir, encoded, reference);
}

void TestAudioFormats::namesThatLie_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<QString>("name");
    // Each row forces the container with -f, so the file's contents disagree with its suffix, or
    // it has no suffix; the format must be found from the bytes.
    QTest::newRow("MP3 named .wav") << QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-f"),
                                                   QStringLiteral("mp3")}
                                    << "song.wav";
    QTest::newRow("AAC named .mp3") << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                                   QStringLiteral("adts")}
                                    << "song.mp3";
    QTest::newRow("FLAC without a suffix") << QStringList{QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-f"),
                                                          QStringLiteral("flac")}
                                           << "song";
}

void TestAudioFormats::namesThatLie()
{
    QFETCH(QStringList, encoding);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    QCOMPARE(writeCanonical(canonical, 2, 16, 44100), QString());
    const QString lying = dir.filePath(name);
    QCOMPARE(ffmpegConvert(canonical, encoding, lying), QString());
    const QString byHand = dir.filePath(QStringLiteral("by-hand.wav"));
    // The reference is always ffmpeg's 16-bit decoding, even for the FLAC row, whose 16-bit source
    // makes that exact.
    QCOMPARE(ffmpegToPcm16(lying, byHand), QString());
    compareRenders(dir, lying, byHand);
}

void TestAudioFormats::noSoundRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    // Each reason is the exact phrase that must end the renderer's error message for that file.
    QTest::newRow("text") << "notes.mp3" << "it is in no sound format known here";
    QTest::newRow("image") << "cover.flac" << "it holds no audio stream";
    QTest::newRow("empty file") << "empty.wav" << "it is empty";
    QTest::newRow("video without sound") << "silent-film.mp4" << "it holds no audio stream";
    QTest::newRow("truncated FLAC header") << "cut.flac" << "it is in no sound format known here";
    QTest::newRow("truncated MP3") << "cut.mp3" << "it is in no sound format known here";
    QTest::newRow("FLAC of no samples") << "nothing.flac" << "it holds no sound that decodes";
}

void TestAudioFormats::noSoundRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The fixture is chosen by data tag; the final else covers both truncated rows, and the suffix
    // of the name decides FLAC or MP3.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("text")) {
        QVERIFY(WavFixtures::writeFile(path, "Verse 1\nChorus\n"));
    } else if (tag == QLatin1String("image")) {
        QImage cover(32, 32, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        QVERIFY(cover.save(path, "PNG"));
    } else if (tag == QLatin1String("empty file")) {
        QVERIFY(WavFixtures::writeFile(path, QByteArray()));
    } else if (tag == QLatin1String("video without sound")) {
        // Encodes a generated one-second test picture with H.264 and no audio input, so the .mp4
        // holds only a video stream.
        QCOMPARE(ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=d=1:s=64x48"), QStringLiteral("-c:v"), QStringLiteral("libx264"), path}),
                 QString());
    } else if (tag == QLatin1String("FLAC of no samples")) {
        const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
        // A duration of 0 gives zero frames, so the FLAC has valid headers but no samples to
        // decode.
        QCOMPARE(writeCanonical(canonical, 2, 16, 44100, 0), QString());
        QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), QStringLiteral("flac")}, path), QString());
    } else {
        const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
        QCOMPARE(writeCanonical(canonical, 2, 16, 44100), QString());
        const bool flac = name.endsWith(QLatin1String(".flac"));
        // The whole file is encoded first, and only its opening bytes are copied into the tested
        // path.
        const QString whole = dir.filePath(flac ? QStringLiteral("whole.flac") : QStringLiteral("whole.mp3"));
        QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), flac ? QStringLiteral("flac") : QStringLiteral("libmp3lame")},
                               whole),
                 QString());
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A FLAC cut inside its stream information; an MP3 cut inside its encoder's tag frame.
        QVERIFY(WavFixtures::writeFile(path, file.read(flac ? 30 : 600)));
    }

    const QString image = dir.filePath(QStringLiteral("picture.png"));
    // Only an output and the input are given; the refusal must come from loading the file,
    // whatever the other options are.
    const ProgramRun run = runProgram(renderBinary, {QStringLiteral("-o"), image, path});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    // The whole stderr must be exactly this one line, including the full stop and the newline,
    // with the path and the row's reason filled in.
    QCOMPARE(run.err, QStringLiteral("The file %1 could not be loaded: %2.\n").arg(path, reason));
    QVERIFY(!QFile::exists(image));
    // Listing with QDir::Hidden also finds dot-named files, so no partial or temporary picture may
    // be left behind by a refused load.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("picture")), QStringList());
}

void TestAudioFormats::gaplessMp3()
{
    // LAME writes its encoder tag with the delay and padding; the decoder leaves both out.
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("tone.wav"));
    // MPEG-1 Layer III frames hold 1152 samples, and 66150 / 1152 is about 57.4, so the padding at
    // the end is not zero.
    constexpr int frames = 66150; // 1.5 s, not a whole number of MP3 frames
    QCOMPARE(writeCanonical(canonical, 1, 16, 44100, 1.5), QString());
    const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}, mp3), QString());

    AudioDecoder decoder;
    QVERIFY2(decoder.open(mp3), qPrintable(decoder.errorString()));
    // The buffer has room for 4096 more mono 16-bit frames, 2 bytes each, so a decoder that kept
    // the delay or padding could return more than 66150 frames and fail the count.
    std::vector<std::uint8_t> samples(static_cast<size_t>(frames + 4096) * 2);
    QCOMPARE(decoder.read(samples.data(), frames + 4096), qint64(frames));
    // A second read after the end returns no frames.
    QCOMPARE(decoder.read(samples.data(), 1), qint64(0));
    // A clean encode must not be reported as damaged.
    QVERIFY(!decoder.damagedAt());
    // The tone starts at full swing: no run of silence from the encoder's delay comes first.
    int loudest = 0;
    for (int i = 0; i < 64; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(samples[2 * i] | samples[2 * i + 1] << 8))));
    // The first 64 samples cover about 1.45 ms, past the first crest of the roughly 306 Hz
    // starting tone, whose peak is 13107; over 6000 shows the start is sound rather than encoder
    // delay.
    QVERIFY2(loudest > 6000, qPrintable(QString::number(loudest)));

    FrequencyList freqlist;
    std::vector<double> levels;
    // The count of analysed frames must equal the canonical length, and 66150 / 1024 gives 64
    // whole chunks.
    const SoundAnalysis analysis = analyseSoundFile(mp3, chunk, freqlist, levels);
    QCOMPARE(analysis.frames, qint64(frames));
    QCOMPARE(freqlist.size(), size_t(frames / chunk));
}

void TestAudioFormats::damagedPacketsSkipped()
{
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    QCOMPARE(writeCanonical(canonical, 2, 16, 44100, 2.0), QString());
    const QString flac = dir.filePath(QStringLiteral("scratched.flac"));
    QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), QStringLiteral("flac")}, flac), QString());
    QFile file(flac);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Overwrites 200 bytes from the middle of the file, past the headers and inside the audio
    // frames, with a pattern computed from each byte's index.
    for (int i = bytes.size() / 2; i < bytes.size() / 2 + 200; ++i)
        bytes[i] = static_cast<char>(i * 37);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    const Rendered r = render(dir, flac, QStringLiteral("scratched"));
    QVERIFY2(r.run.exitCode == 0, qPrintable(describe(r.run)));
    const QStringList lines = r.run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one line on stderr: the damage is reported once, not once per bad packet.
    QCOMPARE(lines.size(), 1);
    // The time allowed runs from 0:00.000 to 0:01.999, which lies within the 2 s file.
    QVERIFY2(QRegularExpression(QStringLiteral("^The file .*scratched\\.flac is damaged at 0:0[01]\\.\\d{3}: what did not "
                                               "decode was skipped\\.$"))
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    // What decoded is painted: fewer chunks than the whole file's, but most of them.
    const int chunks = r.analysis.count('\n');
    // The whole file would give 2 * 44100 / 1024 = 86 chunks (integer division), so the 51 to 85
    // chunks required mean some audio was lost but most was kept.
    QVERIFY2(chunks > 50 && chunks < 2 * 44100 / chunk, qPrintable(QString::number(chunks)));
    QVERIFY(!r.picture.isNull());
}

void TestAudioFormats::decodedAnalysisIsStreamed()
{
    // One thread or three, and abandoned halfway: the decoded analysis shares out its chunks as the
    // file's analysis does.
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    // Three channels of 24-bit samples check an odd channel count and 3-byte samples together.
    QCOMPARE(writeCanonical(canonical, 3, 24, 44100), QString());
    const QString flac = dir.filePath(QStringLiteral("three.flac"));
    QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), QStringLiteral("flac")}, flac), QString());

    FrequencyList wavEntries;
    std::vector<double> wavLevels;
    // Because FLAC is lossless, the plain WAV's analysis is the exact result that each threaded
    // decoded analysis must equal.
    QCOMPARE(analyseFile(canonical, chunk, wavEntries, wavLevels), AnalysisOutcome::Done);
    for (int threads : {1, 3}) {
        FrequencyList entries;
        std::vector<double> levels;
        const SoundAnalysis analysis = analyseSoundFile(flac, chunk, entries, levels, nullptr, threads);
        QCOMPARE(analysis.outcome, AnalysisOutcome::Done);
        QCOMPARE(entries, wavEntries);
        QCOMPARE(levels, wavLevels);
    }
    // The flag is already set when the call starts, so the outcome must be Abandoned and both
    // lists must end empty.
    const std::atomic<bool> abandon{true};
    FrequencyList entries;
    std::vector<double> levels;
    QCOMPARE(analyseSoundFile(flac, chunk, entries, levels, &abandon).outcome, AnalysisOutcome::Abandoned);
    QVERIFY(entries.empty() && levels.empty());
}

void TestAudioFormats::videoCarriesTheSound_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("codec");
    QTest::newRow("MP3") << "mp3" << "libmp3lame";
    QTest::newRow("FLAC") << "flac" << "flac";
}

void TestAudioFormats::videoCarriesTheSound()
{
    QFETCH(QString, suffix);
    QFETCH(QString, codec);
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    QCOMPARE(writeCanonical(canonical, 2, 16, 44100, 1.0), QString());
    const QString song = dir.filePath(QStringLiteral("song.") + suffix);
    QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), codec}, song), QString());
    const QString video = dir.filePath(QStringLiteral("song.mp4"));
    // Renders a 64x48 video at 5 frames a second from the song, which the renderer must also carry
    // as the video's sound track.
    const ProgramRun run = runProgram(renderBinary, {QStringLiteral("--video"), video, QStringLiteral("--size"),
                                                     QStringLiteral("64x48"), QStringLiteral("--fps"),
                                                     QStringLiteral("5"), QStringLiteral("-c"), QString::number(chunk), song});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    const std::optional<VideoProbe> probe = probeVideo(video, true);
    QVERIFY(probe);
    QCOMPARE(probe->audioStreams, 1);
    // Whatever codec the input uses, the video must carry exactly one stereo AAC track.
    QCOMPARE(probe->audioCodec, QStringLiteral("aac"));
    QCOMPARE(probe->channels, 2);
    // The track must last within 50 ms of the one-second source.
    QVERIFY2(std::abs(probe->soundSeconds() - 1.0) < 0.05, qPrintable(QString::number(probe->soundSeconds())));
    double loudest = 0;
    for (double v : probe->sound)
        loudest = std::max(loudest, std::abs(v));
    // The canonical peak is 0.4 of full scale; a peak over 0.2 shows the track holds the tone and
    // not silence.
    QVERIFY2(loudest > 0.2, qPrintable(QString::number(loudest)));
}

void TestAudioFormats::recipeOfCompressedFile()
{
    QTemporaryDir dir;
    const QString canonical = dir.filePath(QStringLiteral("canonical.wav"));
    QCOMPARE(writeCanonical(canonical, 2, 16, 44100), QString());
    const QString opus = dir.filePath(QStringLiteral("song.opus"));
    QCOMPARE(ffmpegConvert(canonical, {QStringLiteral("-c:a"), QStringLiteral("libopus")}, opus), QString());
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString recipe = dir.filePath(QStringLiteral("recipe.json"));
    // --recipe writes the settings of this render into a JSON file, which is read back below.
    const ProgramRun painted = runProgram(renderBinary, {QStringLiteral("-a"), QStringLiteral("12"), QStringLiteral("--recipe"),
                                                         recipe, QStringLiteral("--size"), QStringLiteral("200x100"),
                                                         QStringLiteral("-o"), first, opus});
    QVERIFY2(painted.exitCode == 0, qPrintable(describe(painted)));

    QFile recipeFile(recipe);
    QVERIFY(recipeFile.open(QIODevice::ReadOnly));
    const QJsonObject fields = QJsonDocument::fromJson(recipeFile.readAll()).object();
    // The source is stored as a bare file name, not the full path.
    QCOMPARE(fields.value(QStringLiteral("source")).toString(), QStringLiteral("song.opus"));
    QFile song(opus);
    QVERIFY(song.open(QIODevice::ReadOnly));
    // The recipe identifies the input by the SHA-256 of its bytes, written as hex digits and
    // compared with QCryptographicHash's hex form.
    QCOMPARE(fields.value(QStringLiteral("sha256")).toString().toLatin1(),
             QCryptographicHash::hash(song.readAll(), QCryptographicHash::Sha256).toHex());

    // The input is found beside the recipe; Sporadic Squares repaints its random squares from the seed.
    const QString again = dir.filePath(QStringLiteral("again.png"));
    // Only the recipe and an output are given, so the input, size, algorithm and seed must all
    // come from the recipe.
    const ProgramRun repainted =
        runProgram(renderBinary, {QStringLiteral("--from-recipe"), recipe, QStringLiteral("-o"), again}, {}, QDir::tempPath());
    QVERIFY2(repainted.exitCode == 0, qPrintable(describe(repainted)));
    // The repainted picture must match the first pixel for pixel.
    QVERIFY(QImage(again) == QImage(first));
}

QTEST_GUILESS_MAIN(TestAudioFormats)
#include "test_audio_formats.moc"
