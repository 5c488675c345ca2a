/*
 * Builds WAV files byte by byte from a WavFixture, so tests can make both valid and deliberately
 * malformed input. Any header field the fixture leaves unset is derived from the rest; a set field
 * is written exactly as given. encodeFrames packs samples little-endian at the fixture's sample
 * width. buildWav wraps them in fmt and data chunks, with optional extra chunks, reordering,
 * omission and truncation, and writeWav saves the result. generateFrames, toneOnBin and
 * burstsInSilence produce the sample values.
 */
#include "WavFixtures.h"

#include <QFile>

#include <cmath>

namespace WavFixtures {

namespace {

void append16(QByteArray &out, quint32 v)
{
    // Little-endian, low byte first: 0x1234 is written as 34 12; bits above 16 are dropped.
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void append32(QByteArray &out, quint32 v)
{
    // 0x12345678 is written as 78 56 34 12.
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

void appendChunk(QByteArray &out, const QByteArray &id, quint32 sizeField, const QByteArray &body)
{
    // The id is padded with spaces or cut, so it is always exactly four bytes.
    out.append(id.leftJustified(4, ' ', true));
    append32(out, sizeField);
    out.append(body);
    // An odd-sized body is padded with a zero byte that the size field does not count: a 3-byte
    // body has size 3 but takes 4 bytes.
    if (body.size() % 2 != 0)
        out.append('\0');
}

} // namespace

QByteArray encodeFrames(const WavFixture &fixture)
{
    const int width = fixture.sampleWidth();
    QByteArray out;
    for (const auto &frame : fixture.frames) {
        for (qint64 v : frame) {
            // The unsigned cast keeps the two's complement bits, so -1 at width 2 is written as FF
            // FF.
            const auto u = static_cast<quint64>(v);
            for (int b = 0; b < width; ++b)
                out.append(static_cast<char>((u >> (8 * b)) & 0xFF));
        }
    }
    return out;
}

QByteArray buildWav(const WavFixture &f)
{
    // Unless overridden, channels × sample width: 2 channels of 2 bytes give 4.
    const int blockAlign = f.blockAlign.value_or(f.channels * f.sampleWidth());
    QByteArray fmt;
    append16(fmt, static_cast<quint32>(f.formatTag));
    append16(fmt, static_cast<quint32>(f.channels));
    append32(fmt, f.sampleRate);
    // Unless overridden, rate × block align: 44100 × 4 gives 176400.
    append32(fmt, f.byteRate.value_or(f.sampleRate * static_cast<quint32>(blockAlign)));
    append16(fmt, static_cast<quint32>(blockAlign));
    append16(fmt, static_cast<quint32>(f.bitsPerSample));
    fmt.append(f.formatExtra);

    // dataTail bytes follow the frames inside the data chunk and count toward its default size.
    const QByteArray samples = encodeFrames(f) + f.dataTail;

    QByteArray fmtChunk;
    // An override changes only the size written in the header; the body and its padding stay as
    // built, so the two can disagree.
    appendChunk(fmtChunk, "fmt ", f.formatSize.value_or(static_cast<quint32>(fmt.size())), fmt);
    QByteArray dataChunk;
    appendChunk(dataChunk, "data", f.dataSize.value_or(static_cast<quint32>(samples.size())), samples);

    QByteArray body = f.waveId;
    for (const auto &c : f.chunksBeforeFormat)
        appendChunk(body, c.id, static_cast<quint32>(c.body.size()), c.body);
    // An omitted chunk becomes empty bytes and leaves no trace. With dataBeforeFormat the order is
    // data, the chunks between, then fmt.
    const QByteArray first = f.omitFormat ? QByteArray() : fmtChunk;
    const QByteArray last = f.omitData ? QByteArray() : dataChunk;
    body.append(f.dataBeforeFormat ? last : first);
    for (const auto &c : f.chunksBetween)
        appendChunk(body, c.id, static_cast<quint32>(c.body.size()), c.body);
    body.append(f.dataBeforeFormat ? first : last);
    for (const auto &c : f.chunksAfterData)
        appendChunk(body, c.id, static_cast<quint32>(c.body.size()), c.body);

    QByteArray file = f.riffId;
    // The default RIFF size counts everything after the size field, waveId included.
    append32(file, f.riffSize.value_or(static_cast<quint32>(body.size())));
    file.append(body);
    // A negative truncateTo keeps the whole file; any other value cuts it to that many bytes, even
    // inside a header.
    if (f.truncateTo >= 0)
        file.truncate(static_cast<int>(f.truncateTo));
    return file;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

bool writeWav(const QString &path, const WavFixture &fixture) { return writeFile(path, buildWav(fixture)); }

Frames generateFrames(qint64 count, int channels, const std::function<qint64(qint64, int)> &value)
{
    // All count × channels values are allocated up front, each slot then set by value(frame,
    // channel).
    Frames frames(static_cast<size_t>(count), std::vector<qint64>(static_cast<size_t>(channels)));
    for (qint64 i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c)
            frames[static_cast<size_t>(i)][static_cast<size_t>(c)] = value(i, c);
    }
    return frames;
}

qint64 toneOnBin(qint64 i, int n, int bin, double amplitude, double offset)
{
    const double pi = std::acos(-1.0);
    // Reduce the phase index modulo n first so long signals stay exact.
    const double phase = 2.0 * pi * static_cast<double>((bin * (i % n)) % n) / n;
    return std::llround(offset + amplitude * std::cos(phase));
}

WavFixture burstsInSilence(double seconds, const std::vector<ToneBurst> &bursts)
{
    WavFixture fixture;
    const double rate = fixture.sampleRate;
    // A mono signal at the fixture's default rate, lasting seconds × rate frames, rounded.
    fixture.frames = generateFrames(std::llround(seconds * rate), 1, [&](qint64 frame, int) -> qint64 {
        const double t = frame / rate;
        for (const ToneBurst &burst : bursts)
            if (t >= burst.start && t < burst.start + burst.seconds)
                return std::llround(12000 * std::sin(2 * std::acos(-1.0) * burst.frequency * (t - burst.start)));
        return 0;
    });
    return fixture;
}

double analysisValue(qint64 stored, int bitsPerSample)
{
    // A 24-bit stored value is multiplied by 256, so 100 becomes 25600; other widths pass through
    // unchanged.
    return bitsPerSample == 24 ? static_cast<double>(stored) * 256.0 : static_cast<double>(stored);
}

} // namespace WavFixtures
