// The sound devices of tests/sound work as the playback and recording tests
// expect: real PortAudio blocking streams on the default device, through ALSA.

#include "sound/SoundDevices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <portaudio.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// 44100 Hz, two 16-bit channels: 4 bytes a frame. Every byte count below is frames times
// kBytesPerFrame.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
// Each blocking read or write moves at most this many frames, matching the frames per buffer the
// stream is opened with.
constexpr unsigned long kFramesPerBuffer = 1024;

// Known 16-bit little-endian stereo frames: every sample different nearby, left and right unlike.
QByteArray knownFrames(int frames, int seed)
{
    // Left uninitialised because the loop writes two bytes for each of frames * kChannels samples,
    // covering every byte.
    QByteArray bytes(frames * kBytesPerFrame, Qt::Uninitialized);
    // Adding seed to the start state gives each test its own sequence, so one test's bytes cannot
    // match another's.
    uint32_t state = 2463534242u + static_cast<uint32_t>(seed);
    for (int i = 0; i < frames * kChannels; ++i) {
        // Three xorshift steps per sample; the low 16 bits of the state become the sample.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto sample = static_cast<uint16_t>(state);
        // Low byte first, then high byte, so the array reads as little-endian 16-bit samples.
        bytes[2 * i] = static_cast<char>(sample & 0xff);
        bytes[2 * i + 1] = static_cast<char>(sample >> 8);
    }
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, which then fails the caller's size or
    // equality check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// PortAudio initialised for one test function, terminated whatever happens.
struct PortAudio {
    // Initialised on construction; each test compares error with paNoError before any other
    // PortAudio call.
    PaError error = Pa_Initialize();
    ~PortAudio()
    {
        // Pa_Terminate is paired only with a successful Pa_Initialize.
        if (error == paNoError)
            Pa_Terminate();
    }
};

// Opens and starts a blocking stereo 16-bit stream at 44100 Hz on the default input or output
// device. Returns null on any failure, which the callers' QVERIFY(stream) rejects.
PaStream *openDefault(bool output)
{
    PaStreamParameters parameters;
    // Zeroing leaves hostApiSpecificStreamInfo null, as PortAudio expects when no host-specific
    // data is given.
    std::memset(&parameters, 0, sizeof parameters);
    parameters.device = output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
    if (parameters.device == paNoDevice)
        return nullptr;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(parameters.device);
    parameters.channelCount = kChannels;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = output ? info->defaultLowOutputLatency : info->defaultLowInputLatency;
    PaStream *stream = nullptr;
    // Only one direction gets parameters: input for recording, output for playback. The null
    // callback makes this a blocking stream, driven by Pa_ReadStream and Pa_WriteStream.
    const PaError error = Pa_OpenStream(&stream, output ? nullptr : &parameters, output ? &parameters : nullptr, kRate,
                                        kFramesPerBuffer, paClipOff, nullptr, nullptr);
    if (error != paNoError) {
        qWarning("Pa_OpenStream: %s", Pa_GetErrorText(error));
        return nullptr;
    }
    // If starting fails, the already opened stream is closed before returning null.
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return nullptr;
    }
    return stream;
}

// Writes `bytes` in buffers of kFramesPerBuffer frames (the last one shorter).
bool writeAll(PaStream *stream, const QByteArray &bytes)
{
    // Trailing bytes that do not fill a whole frame are never written.
    const long frames = bytes.size() / kBytesPerFrame;
    for (long done = 0; done < frames;) {
        // Example: 110583 frames go out as 107 buffers of 1024 and a last one of 1015.
        const long slice = qMin<long>(static_cast<long>(kFramesPerBuffer), frames - done);
        const PaError error = Pa_WriteStream(stream, bytes.constData() + done * kBytesPerFrame,
                                             static_cast<unsigned long>(slice));
        // An output underflow is not treated as failure; the loop still counts the slice as
        // written.
        if (error != paNoError && error != paOutputUnderflowed) {
            qWarning("Pa_WriteStream: %s", Pa_GetErrorText(error));
            return false;
        }
        done += slice;
    }
    return true;
}

// Reads frames in slices of up to kFramesPerBuffer. Returns frames * 4 bytes, or an empty array on
// any error other than input overflow.
QByteArray readFrames(PaStream *stream, long frames)
{
    // Pre-zeroed to the full size; a failed read returns empty instead, so a size check catches
    // it.
    QByteArray bytes(static_cast<int>(frames * kBytesPerFrame), '\0');
    for (long done = 0; done < frames;) {
        const long slice = qMin<long>(static_cast<long>(kFramesPerBuffer), frames - done);
        const PaError error =
            Pa_ReadStream(stream, bytes.data() + done * kBytesPerFrame, static_cast<unsigned long>(slice));
        // Input overflow is tolerated: the slice still counts as read.
        if (error != paNoError && error != paInputOverflowed) {
            qWarning("Pa_ReadStream: %s", Pa_GetErrorText(error));
            return QByteArray();
        }
        done += slice;
    }
    return bytes;
}

} // namespace

// Each test sets up the device configuration first and only then constructs PortAudio, so
// initialisation sees that configuration.
class TestSoundHarness : public QObject {
    Q_OBJECT

private slots:
    void filePcmCapturesTheExactBytesPlayed();
    void filePcmInfileFeedsRecording();
    void filePcmSwitchesBetweenRunsInOneProcess();
    void pulsePacesBlockingWritesInRealTime();
    void pulsePacesRecordingAndHearsTheSine();
    void noDeviceConfigurationHasNoDefaultDevice();
};

void TestSoundHarness::filePcmCapturesTheExactBytesPlayed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // useFilePcm redirects the default device to files in dir; the returned outPath is read back
    // below as what was played.
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path());
    QVERIFY(pcm.ok);

    // 2.5 s: whole buffers and a short last one.
    const QByteArray played = knownFrames(kRate * 5 / 2 + 333, 1);
    {
        // The block ends with Pa_Terminate, so the file is read only after the stream and
        // PortAudio are shut down.
        PortAudio portAudio;
        QCOMPARE(portAudio.error, paNoError);
        PaStream *stream = openDefault(true);
        QVERIFY(stream);
        const bool written = writeAll(stream, played);
        // Stop and close run before written is checked, so the stream is released even when
        // writing failed.
        QCOMPARE(Pa_StopStream(stream), paNoError);
        QCOMPARE(Pa_CloseStream(stream), paNoError);
        QVERIFY(written);
    }
    const QByteArray captured = readAll(pcm.outPath);
    QCOMPARE(captured.size(), played.size());
    // Byte-for-byte equality: no frames dropped, added or altered between the write and the file.
    QVERIFY(captured == played);
}

void TestSoundHarness::filePcmInfileFeedsRecording()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray input = knownFrames(kRate, 2);
    // The second argument supplies the bytes the default input device hands back when recorded.
    const auto pcm = sonoquill_test::sound::useFilePcm(dir.path(), input);
    QVERIFY(pcm.ok);

    // Whole buffers only: 44100 / 1024 = 43, so 43 * 1024 = 44032 frames, fewer than the 44100
    // frames of input.
    const long frames = (kRate / static_cast<long>(kFramesPerBuffer)) * static_cast<long>(kFramesPerBuffer);
    QByteArray recorded;
    {
        PortAudio portAudio;
        QCOMPARE(portAudio.error, paNoError);
        PaStream *stream = openDefault(false);
        QVERIFY(stream);
        recorded = readFrames(stream, frames);
        QCOMPARE(Pa_StopStream(stream), paNoError);
        QCOMPARE(Pa_CloseStream(stream), paNoError);
    }
    QCOMPARE(recorded.size(), static_cast<int>(frames * kBytesPerFrame));
    // The recording must begin with the first input frame, so it is compared with the input's
    // leading bytes.
    QVERIFY(recorded == input.left(recorded.size()));
}

void TestSoundHarness::filePcmSwitchesBetweenRunsInOneProcess()
{
    // ALSA reads ~/.asoundrc again after Pa_Terminate: two runs, two files.
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    const QByteArray a = knownFrames(4096, 3), b = knownFrames(5000, 4);
    // PortAudio lives inside the loop body, so each pass terminates it before the next useFilePcm
    // call.
    for (const auto &[dir, bytes] : {std::pair<QString, QByteArray>{first.path(), a}, {second.path(), b}}) {
        const auto pcm = sonoquill_test::sound::useFilePcm(dir);
        QVERIFY(pcm.ok);
        PortAudio portAudio;
        QCOMPARE(portAudio.error, paNoError);
        PaStream *stream = openDefault(true);
        QVERIFY(stream);
        const bool written = writeAll(stream, bytes);
        QCOMPARE(Pa_StopStream(stream), paNoError);
        QCOMPARE(Pa_CloseStream(stream), paNoError);
        QVERIFY(written);
    }
    // Each directory's played.raw must hold only its own run's bytes.
    QVERIFY(readAll(QDir(first.path()).filePath(QStringLiteral("played.raw"))) == a);
    QVERIFY(readAll(QDir(second.path()).filePath(QStringLiteral("played.raw"))) == b);
}

void TestSoundHarness::pulsePacesBlockingWritesInRealTime()
{
    // No daemon means the test skips rather than fails.
    if (!sonoquill_test::sound::usePulse())
        QSKIP("no PulseAudio daemon: run under tests/sound/with-sound.sh");
    PortAudio portAudio;
    QCOMPARE(portAudio.error, paNoError);
    PaStream *stream = openDefault(true);
    QVERIFY(stream);
    QElapsedTimer timer;
    timer.start();
    // The timer covers only the writes of 44100 frames, which is one second of audio.
    const bool written = writeAll(stream, knownFrames(kRate, 5));
    const qint64 elapsed = timer.elapsed();
    // Stop and close results are not checked; only the write result and the timing are asserted.
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    QVERIFY(written);
    // One second of audio cannot go out in much less than a second.
    QVERIFY2(elapsed >= 800, qPrintable(QStringLiteral("1 s of audio written in %1 ms").arg(elapsed)));
}

void TestSoundHarness::pulsePacesRecordingAndHearsTheSine()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("no PulseAudio daemon: run under tests/sound/with-sound.sh");
    PortAudio portAudio;
    QCOMPARE(portAudio.error, paNoError);
    PaStream *stream = openDefault(false);
    QVERIFY(stream);
    QElapsedTimer timer;
    timer.start();
    // One second of input, read as 43 buffers of 1024 frames and a last one of 68.
    const QByteArray recorded = readFrames(stream, kRate);
    const qint64 elapsed = timer.elapsed();
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    QCOMPARE(recorded.size(), kRate * kBytesPerFrame);
    QVERIFY2(elapsed >= 800, qPrintable(QStringLiteral("1 s of audio recorded in %1 ms").arg(elapsed)));
    // The loop takes the peak absolute sample over both channels. A peak over 1000 means the
    // recording carries a signal, not near silence.
    int loudest = 0;
    const auto *samples = reinterpret_cast<const int16_t *>(recorded.constData());
    for (int i = 0; i < kRate * kChannels; ++i)
        loudest = qMax(loudest, qAbs(static_cast<int>(samples[i])));
    QVERIFY2(loudest > 1000, qPrintable(QStringLiteral("loudest sample %1").arg(loudest)));
}

void TestSoundHarness::noDeviceConfigurationHasNoDefaultDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(sonoquill_test::sound::useNoDevice(dir.path()));
    PortAudio portAudio;
    QCOMPARE(portAudio.error, paNoError);
    // Whatever devices remain, none may be named default.
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
        QVERIFY(std::strcmp(Pa_GetDeviceInfo(i)->name, "default") != 0);
    QFile cards(QStringLiteral("/proc/asound/cards"));
    // A missing /proc/asound/cards is treated as no sound cards.
    const bool noCards = !cards.open(QIODevice::ReadOnly) || cards.readAll().contains("no soundcards");
    // On a machine with cards PortAudio would still report default devices, so the checks below
    // run only without cards.
    if (!noCards)
        QSKIP("this machine has sound cards: PortAudio still lists them");
    QCOMPARE(Pa_GetDefaultOutputDevice(), paNoDevice);
    QCOMPARE(Pa_GetDefaultInputDevice(), paNoDevice);
}

QTEST_GUILESS_MAIN(TestSoundHarness)
#include "test_sound_harness.moc"
