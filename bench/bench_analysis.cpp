// The file analysis against a bare baseline run side by side on the same file, the renderer's
// --analysis command against that floor and against a numpy peer, and the memory the analysis of
// a long file takes.
//
// Usage: bench_analysis [minutes]   (default 10; the memory figure always uses a 60-minute file)
//
// The baseline is the least a two-core analysis can do: two threads, each streaming its half of
// the chunks with pread into one reused buffer, deinterleaving once per chunk, one FFTW plan per
// thread, then magnitudes, peaks and levels only. Both run five times, alternating; the ratio of
// the medians is printed (program / baseline: 1.00 means as fast as the baseline). The peak RSS
// is measured in a fresh process of this program that only analyses. The analysis is timed twice,
// without and with the SHA-256 it computes from the same reads for a run's recipe.
//
// The command: `sonoquill-render -c N --size 64x64 -o picture.png --analysis out.jsonl FILE`, timed
// as a whole process. Its fixed cost (process start, Qt, an almost empty picture) is the same
// command on a 1-second file; the command net of it is compared with the baseline above (goal: at
// most 1.5 times). The peer is bench/numpy_analysis.py doing the same analysis and writing the
// same lines (goal: the command at least 3 times faster). Medians of 5, alternating.

#include "bench/Measures.h"
#include "BenchSupport.h"
#include "sound/ChunkAnalysis.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <fftw3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = BenchMusic::rate;
constexpr int kChannels = BenchMusic::channels;
constexpr qint64 kHeaderBytes = BenchMusic::headerBytes;

// The bare baseline's results: peaks (channel by channel, chunk after chunk) and levels.
struct Bare {
    std::vector<double> peaks;
    std::vector<double> levels;
};

void bareShare(int fd, int n, qint64 firstChunk, qint64 endChunk, Bare &out)
{
    const int bins = n / 2 + 1;
    std::vector<std::int16_t> raw(static_cast<size_t>(n) * kChannels);
    double *in[kChannels];
    for (double *&channel : in)
        channel = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex *spectrum = fftw_alloc_complex(static_cast<size_t>(bins));
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, in[0], spectrum, FFTW_ESTIMATE);
    std::vector<double> magnitudes(static_cast<size_t>(bins));
    const double spacing = 1.0 / (n * (1.0 / kRate));
    const size_t chunkBytes = raw.size() * 2;
    for (qint64 j = firstChunk; j < endChunk; ++j) {
        if (pread(fd, raw.data(), chunkBytes, static_cast<off_t>(kHeaderBytes + j * static_cast<qint64>(chunkBytes))) !=
            static_cast<ssize_t>(chunkBytes))
            std::abort();
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < kChannels; ++c)
                in[c][i] = raw[static_cast<size_t>(i) * kChannels + static_cast<size_t>(c)];
        }
        double peak[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            fftw_execute_dft_r2c(plan, in[c], spectrum);
            int best = 0;
            for (int k = 0; k < bins; ++k) {
                magnitudes[static_cast<size_t>(k)] = std::sqrt(spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1]);
                if (magnitudes[static_cast<size_t>(k)] > magnitudes[static_cast<size_t>(best)])
                    best = k;
            }
            peak[c] = best * spacing;
        }
        const int top = peak[1] >= peak[0] ? 1 : 0;
        const double chunkMax = peak[top];
        out.levels[static_cast<size_t>(j)] = magnitudes[static_cast<size_t>(top)];
        for (int c = 0; c < kChannels; ++c)
            out.peaks[static_cast<size_t>(j * kChannels + c)] = chunkMax > freqcap ? 0 : peak[c];
    }
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    for (double *channel : in)
        fftw_free(channel);
}

Bare bareAnalysis(const QString &path, int n)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const qint64 chunks = (QFile(path).size() - kHeaderBytes) / (static_cast<qint64>(n) * kChannels * 2);
    Bare out;
    out.peaks.resize(static_cast<size_t>(chunks * kChannels));
    out.levels.resize(static_cast<size_t>(chunks));
    std::thread second(bareShare, fd, n, chunks / 2, chunks, std::ref(out));
    bareShare(fd, n, 0, chunks / 2, out);
    second.join();
    ::close(fd);
    return out;
}

// In a fresh process: analyse the file at chunk size n and print the peak RSS in MiB.
double renderAnalysis(const QString &input, int n, const QDir &out)
{
    return BenchTiming::timedRun(QStringLiteral(SONOQUILL_RENDER_BINARY),
                    {QStringLiteral("-c"), QString::number(n), QStringLiteral("--size"), QStringLiteral("64x64"),
                     QStringLiteral("-o"), out.filePath(QStringLiteral("picture.png")), QStringLiteral("--analysis"),
                     out.filePath(QStringLiteral("render.jsonl")), input});
}

double numpyAnalysis(const QString &input, int n, const QDir &out)
{
    return BenchTiming::timedRun(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SONOQUILL_SOURCE_DIR "/bench/numpy_analysis.py"), input,
                                                QString::number(n), out.filePath(QStringLiteral("numpy.jsonl"))});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The baseline's two threads plan at the same time, as the analysis's do.
    fftw_make_planner_thread_safe();
    if (argc == 4 && std::strcmp(argv[1], "--analyse-only") == 0)
        return analyseOnly(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(minutes > 0 && minutes <= 180)) {
        std::fprintf(stderr, "minutes: from above 0 to 180\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piece.wav"));
    if (!dir.isValid() || !BenchMusic::writeMusic(path, minutes)) {
        std::fprintf(stderr, "could not write the test file\n");
        return 1;
    }
    std::printf("analysis of %.0f minutes of stereo 16-bit audio at %d Hz, %.0f MB; times are medians of 5\n",
                minutes, kRate, minutes * 60 * kRate * kChannels * 2 / 1e6);

    std::vector<double> floors; // the baseline's medians, N = 1024 and 16384
    for (int n : {1024, 16384}) {
        std::vector<double> program;
        std::vector<double> hashed;
        std::vector<double> bare;
        FrequencyList freqlist;
        std::vector<double> levels;
        QByteArray sha256;
        Bare reference = bareAnalysis(path, n); // warms the page cache too
        for (int round = 0; round < 5; ++round) {
            auto start = std::chrono::steady_clock::now();
            reference = bareAnalysis(path, n);
            bare.push_back(secondsSince(start));
            start = std::chrono::steady_clock::now();
            analyseFile(path, n, freqlist, levels);
            program.push_back(secondsSince(start));
            start = std::chrono::steady_clock::now();
            analyseFile(path, n, freqlist, levels, nullptr, 2, &sha256);
            hashed.push_back(secondsSince(start));
        }
        bool same = levels == reference.levels;
        for (size_t j = 0; same && j < freqlist.size(); ++j) {
            const bool capped = freqlist[j].size() == 2 && freqlist[j][0] == 0 && freqlist[j][1] == 0;
            same = capped || (freqlist[j][0] == reference.peaks[2 * j] && freqlist[j][1] == reference.peaks[2 * j + 1]);
        }
        std::printf("N = %5d: program %.3f s, baseline %.3f s, ratio %.2f (goal at most 1.15)%s\n", n, median(program),
                    median(bare), median(program) / median(bare), same ? "" : "  RESULTS DIFFER");
        std::printf("         with the SHA-256 %.3f s, ratio %.2f to the baseline\n", median(hashed),
                    median(hashed) / median(bare));
        floors.push_back(median(bare));
    }

    const QDir out(dir.path());
    const QString second = dir.filePath(QStringLiteral("second.wav"));
    if (!BenchMusic::writeMusic(second, 1.0 / 60)) {
        std::fprintf(stderr, "could not write the 1-second file\n");
        return 1;
    }
    for (size_t i = 0; i < 2; ++i) {
        const int n = i == 0 ? 1024 : 16384;
        std::vector<double> fixed;
        std::vector<double> command;
        std::vector<double> peer;
        for (int round = 0; round < 5; ++round) {
            fixed.push_back(renderAnalysis(second, n, out));
            command.push_back(renderAnalysis(path, n, out));
            peer.push_back(numpyAnalysis(path, n, out));
        }
        if (*std::min_element(fixed.begin(), fixed.end()) < 0 || *std::min_element(command.begin(), command.end()) < 0 ||
            *std::min_element(peer.begin(), peer.end()) < 0) {
            std::fprintf(stderr, "a run of sonoquill-render or of the numpy peer failed\n");
            return 1;
        }
        const double net = median(command) - median(fixed);
        std::printf("--analysis, N = %5d: command %.3f s, fixed cost %.3f s, net %.3f s = %.2f x the baseline "
                    "(goal at most 1.5); numpy peer %.3f s = %.2f x the command (goal at least 3)\n",
                    n, median(command), median(fixed), net, net / floors[i], median(peer),
                    median(peer) / median(command));
    }

    const QString hour = dir.filePath(QStringLiteral("hour.wav"));
    if (!BenchMusic::writeMusic(hour, 60)) {
        std::fprintf(stderr, "could not write the 60-minute file\n");
        return 1;
    }
    QFile::remove(path);
    for (int n : {1024, 16384}) {
        const std::optional<std::pair<double, qint64>> rss = analysisPeakRss(hour, n);
        if (!rss) {
            std::fprintf(stderr, "the analysis of the 60-minute file failed\n");
            return 1;
        }
        // Each entry: a vector (24 bytes) holding two doubles on the heap (32 bytes with the
        // allocator's header), and a level.
        const double listMiB = static_cast<double>(rss->second) * (24 + 32 + 8) / 1048576.0;
        std::printf("60-minute file, N = %5d: peak RSS %.1f MiB, of which the frequency list about %.1f MiB "
                    "(goal: under 64 MiB plus the list)\n",
                    n, rss->first, listMiB);
    }
    return 0;
}
