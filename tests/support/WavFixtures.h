#pragma once

// Generates small WAV files for tests: any channel count, 8/16/24/32 bits, any rate, sample
// values given per frame and channel, extra chunks, and fields that can be overridden to make
// broken headers.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace WavFixtures {

// Sample values per frame, then per channel, as stored: 8-bit 0..255 (128 is silence), 16-bit
// −32768..32767, 24-bit −8388608..8388607, 32-bit the int32 range. Values are masked to the
// sample width, so out-of-range values wrap.
using Frames = std::vector<std::vector<qint64>>;

struct ExtraChunk {
    QByteArray id;   // four characters
    QByteArray body; // an odd size gets its pad byte
};

// A WAV file to generate. The defaults describe a valid 16-bit mono 44100 Hz file; every
// optional field left empty is computed from the rest, so setting it writes a wrong value.
struct WavFixture {
    QByteArray riffId = "RIFF";
    QByteArray waveId = "WAVE";
    std::optional<quint32> riffSize;

    int formatTag = 1;
    int channels = 1;
    int bitsPerSample = 16;
    quint32 sampleRate = 44100;
    std::optional<int> blockAlign;
    std::optional<quint32> byteRate;
    std::optional<quint32> formatSize; // size field of "fmt "; the body stays 16 + formatExtra bytes
    QByteArray formatExtra;            // bytes after the 16-byte PCM format body

    Frames frames;
    QByteArray dataTail;              // raw bytes after the encoded frames, inside the data chunk
    std::optional<quint32> dataSize;  // size field of "data"

    std::vector<ExtraChunk> chunksBeforeFormat;
    std::vector<ExtraChunk> chunksBetween; // after "fmt ", before "data"
    std::vector<ExtraChunk> chunksAfterData;

    bool omitFormat = false;
    bool omitData = false;
    bool dataBeforeFormat = false;
    qint64 truncateTo = -1; // cut the finished file to this many bytes when ≥ 0

    int sampleWidth() const { return (bitsPerSample + 7) / 8; }
};

// The frames encoded as the data chunk stores them (without dataTail).
QByteArray encodeFrames(const WavFixture &fixture);
// The whole file.
QByteArray buildWav(const WavFixture &fixture);
bool writeFile(const QString &path, const QByteArray &contents);
bool writeWav(const QString &path, const WavFixture &fixture);

// count frames of `channels` channels, value(frame, channel) each.
Frames generateFrames(qint64 count, int channels, const std::function<qint64(qint64 frame, int channel)> &value);
// A cosine lying exactly on bin `bin` of an n-point chunk, at frame i, rounded to a whole value:
// offset + amplitude × cos(2π · bin · i / n).
qint64 toneOnBin(qint64 i, int n, int bin, double amplitude, double offset = 0);
// A sine of `frequency` Hz from `start` for `seconds` seconds.
struct ToneBurst {
    double frequency;
    double start;
    double seconds;
};
// `seconds` of 16-bit mono silence at 44100 Hz, broken by the given bursts (amplitude 12000).
WavFixture burstsInSilence(double seconds, const std::vector<ToneBurst> &bursts);

// The value the analysis sees for a stored sample value of the given width.
double analysisValue(qint64 stored, int bitsPerSample);

} // namespace WavFixtures
