// Throughput of reading and analysing a long stereo 16-bit file, and the memory it takes.
// Usage: bench_analysis [minutes]   (default 10)

#include "sound/ChunkAnalysis.h"
#include "sound/FftAnalyser.h"
#include "sound/WavFrameReader.h"
#include "sound/WavReader.h"
#include "sound/WavWriter.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char *what, qint64 frames, double seconds)
{
    std::printf("%-28s %8.3f s  %14.0f frames/s  (%.0f× real time)  peak RSS %.0f MB\n", what, seconds,
                frames / seconds, frames / seconds / kRate, peakRssMb());
}

// Two slowly gliding tones and a little noise, so the peaks move from chunk to chunk.
QByteArray makeMusic(qint64 frames)
{
    QByteArray bytes(static_cast<int>(frames * kChannels * 2), Qt::Uninitialized);
    auto *out = reinterpret_cast<std::int16_t *>(bytes.data());
    std::uint32_t noise = 12345;
    double phaseL = 0;
    double phaseR = 0;
    for (qint64 i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phaseL += 2 * 3.14159265358979 * (220 + 40 * (t - static_cast<int>(t / 60) * 60)) / kRate;
        phaseR += 2 * 3.14159265358979 * (660 + 13 * (t - static_cast<int>(t / 30) * 30)) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const int n = static_cast<int>(noise >> 24) - 128;
        out[2 * i] = static_cast<std::int16_t>(12000 * std::sin(phaseL) + n);
        out[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(phaseR) + n);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const qint64 frames = static_cast<qint64>(minutes * 60 * kRate);
    if (frames <= 0 || frames * kChannels * 2 > 0x7FFFFFFF) {
        std::fprintf(stderr, "minutes must give between 1 frame and 2 GB of audio\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    std::printf("%.1f minutes of stereo 16-bit audio at %d Hz: %lld frames, %.1f MB\n", minutes, kRate,
                static_cast<long long>(frames), frames * kChannels * 2 / 1e6);

    {
        const QByteArray music = makeMusic(frames);
        const auto start = std::chrono::steady_clock::now();
        if (!writeWav16(path, kChannels, kRate, music)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        report("write (writeWav16)", frames, secondsSince(start));
    }

    {
        WavFrameReader reader;
        const auto start = std::chrono::steady_clock::now();
        if (!reader.open(path))
            return 1;
        qint64 read = 0;
        for (QByteArray block = reader.readFrames(16384); !block.isEmpty(); block = reader.readFrames(16384))
            read += block.size() / reader.blockAlign();
        report("read by blocks of 16384", read, secondsSince(start));
    }

    auto start = std::chrono::steady_clock::now();
    const std::optional<WavData> data = readWavWhole(path);
    if (!data)
        return 1;
    report("read whole", data->frames, secondsSince(start));

    FftAnalyser analyser;
    for (int n : {1024, 16384}) {
        FrequencyList freqlist;
        std::vector<double> levels;
        start = std::chrono::steady_clock::now();
        analyseChunks(*data, n, analyser, freqlist, levels);
        const double seconds = secondsSince(start);
        char label[64];
        std::snprintf(label, sizeof label, "analyse, N = %d (%zu chunks)", n, freqlist.size());
        report(label, data->frames, seconds);
    }
    std::printf("peak RSS %.0f MB (the file's samples: %.0f MB)\n", peakRssMb(), data->bytes.size() / 1048576.0);
    return 0;
}
