/*
 * Writes a long synthetic WAV for benchmarks and times child processes. writeMusic writes a header
 * with no data, appends samples a minute at a time from makeMusic, then patches the two size
 * fields. BenchTiming runs a program and reports its wall time, or -1 when the run fails.
 */
#include "BenchSupport.h"

#include "sound/WavWriter.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace BenchMusic {

namespace {

// Frames [first, first + count) of the piece.
QByteArray makeMusic(qint64 first, qint64 count)
{
    QByteArray bytes(static_cast<int>(count * channels * 2), Qt::Uninitialized);
    auto *out = reinterpret_cast<std::int16_t *>(bytes.data());
    // Seeding from the first frame makes a chunk's bytes depend only on where it starts, so every
    // run writes the same file.
    std::uint32_t noise = static_cast<std::uint32_t>(12345 + first);
    for (qint64 k = 0; k < count; ++k) {
        const double t = static_cast<double>(first + k) / rate;
        // Each channel sweeps upward and then restarts. The left channel starts at 220 Hz and
        // rises 40 Hz per second for 60 s; the right starts at 660 Hz and rises 13 Hz per second
        // for 30 s.
        const double fl = 220 + 40 * std::fmod(t, 60.0);
        const double fr = 660 + 13 * std::fmod(t, 30.0);
        noise = noise * 1664525u + 1013904223u;
        // The top 8 bits of the generator give noise from -128 to 127. With peaks of 12000 and
        // 9000, the sums stay within 16 bits.
        const int n = static_cast<int>(noise >> 24) - 128;
        out[2 * k] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * fl * t) + n);
        out[2 * k + 1] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * fr * t) + n);
    }
    return bytes;
}

} // namespace

bool writeMusic(const QString &path, double minutes)
{
    const qint64 frames = static_cast<qint64>(minutes * 60 * rate);
    if (!writeWav16(path, channels, rate, QByteArray()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 minute = 60LL * rate;
    file.seek(headerBytes);
    for (qint64 first = 0; first < frames; first += minute) {
        if (file.write(makeMusic(first, std::min(minute, frames - first))) < 0)
            return false;
    }
    // The size fields: RIFF size and data size.
    const qint64 dataBytes = frames * channels * 2;
    // The RIFF size counts everything after its first 8 bytes: with 4000 data bytes it is 4036.
    const quint32 riff = qToLittleEndian(static_cast<quint32>(dataBytes + 36));
    const quint32 data = qToLittleEndian(static_cast<quint32>(dataBytes));
    return file.seek(4) && file.write(reinterpret_cast<const char *>(&riff), 4) == 4 && file.seek(40) &&
           file.write(reinterpret_cast<const char *>(&data), 4) == 4;
}

} // namespace BenchMusic

namespace BenchTiming {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values: {3, 1, 2, 4} gives 3.
    return values[values.size() / 2];
}

double timedRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    // A crash and a non-zero exit code both give -1, so a failed run is never reported as a time.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return secondsSince(start);
}

} // namespace BenchTiming
