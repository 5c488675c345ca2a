// The analysis of a compressed file (an MP3) against its two parts measured alone, side by side on
// the same file, and the memory the analysis of a long MP3 takes.
//
// Usage: bench_decoding [minutes]   (default 10; the memory figure always uses a 60-minute file)
// Needs the ffmpeg tool, which writes the MP3 (two gliding tones and noise, 44100 Hz stereo) and
// the 16-bit WAV a user converting by hand would get.
//
// The baseline is the sum of the parts: decoding the MP3 alone (AudioDecoder into one reused
// buffer, nothing else) plus the file analysis of its WAV (analyseFile on both cores). The program
// decodes and analyses at once (analyseSoundFile). Each runs three times, alternating; the ratio of
// the medians is printed (program / baseline: 1.00 means as fast as the two parts one after the
// other, below it the overlap pays), for wall time and for processor time. The peak RSS is
// measured in a fresh process of this program that only analyses.

#include "bench/Measures.h"
#include "sound/AudioDecoder.h"
#include "sound/ChunkAnalysis.h"
#include "sound/SoundSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                        QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                        QStringLiteral("-y")} +
                                                arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Decoding alone: every frame into one reused buffer.
qint64 decodeOnly(const QString &path)
{
    AudioDecoder decoder;
    if (!decoder.open(path))
        return -1;
    std::vector<std::uint8_t> buffer(static_cast<size_t>(65536) * decoder.blockAlign());
    while (decoder.read(buffer.data(), 65536) > 0) {
    }
    return decoder.position();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    if (argc == 4 && std::strcmp(argv[1], "--analyse-only") == 0)
        return analyseOnly(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(minutes > 0 && minutes <= 60)) {
        std::fprintf(stderr, "minutes: from above 0 to 60\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("piece.mp3"));
    const QString wav = dir.filePath(QStringLiteral("piece.wav"));
    const QString music = QStringLiteral("aevalsrc=0.36*sin(2*PI*(220+40*mod(t\\,60))*t)+0.01*random(0)|"
                                         "0.27*sin(2*PI*(660+13*mod(t\\,30))*t)+0.01*random(1):s=44100:d=%1")
                              .arg(minutes * 60);
    if (!dir.isValid() ||
        !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), music, QStringLiteral("-c:a"),
                 QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k"), mp3}) ||
        !ffmpeg({QStringLiteral("-i"), mp3, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), wav})) {
        std::fprintf(stderr, "could not write the test files with the ffmpeg tool\n");
        return 1;
    }
    std::printf("analysis of %.0f minutes of a stereo 192 kbit/s MP3 at 44100 Hz; times are medians of 3\n", minutes);

    for (int n : {1024, 16384}) {
        // Wall time, and processor time (steadier on a shared machine, where a process of three
        // threads also gets a larger share of the cores than one of one).
        std::vector<double> program, programCpu;
        std::vector<double> decoding, decodingCpu;
        std::vector<double> wavAnalysis, wavAnalysisCpu;
        FrequencyList freqlist;
        std::vector<double> levels;
        FrequencyList wavEntries;
        std::vector<double> wavLevels;
        decodeOnly(mp3); // warms the page cache
        for (int round = 0; round < 3; ++round) {
            const auto measure = [](std::vector<double> &wall, std::vector<double> &cpu, const auto &body) {
                const double cpuStart = processorSeconds();
                const auto start = std::chrono::steady_clock::now();
                body();
                wall.push_back(secondsSince(start));
                cpu.push_back(processorSeconds() - cpuStart);
            };
            measure(decoding, decodingCpu, [&] { decodeOnly(mp3); });
            measure(wavAnalysis, wavAnalysisCpu, [&] { analyseFile(wav, n, wavEntries, wavLevels); });
            measure(program, programCpu, [&] { analyseSoundFile(mp3, n, freqlist, levels); });
        }
        const double baseline = median(decoding) + median(wavAnalysis);
        const double baselineCpu = median(decodingCpu) + median(wavAnalysisCpu);
        std::printf("N = %5d: wall: program %.3f s, baseline %.3f s (decoding %.3f s + WAV analysis %.3f s), ratio %.2f "
                    "(goal at most 1.15); processor: %.3f s against %.3f s, ratio %.2f%s\n",
                    n, median(program), baseline, median(decoding), median(wavAnalysis), median(program) / baseline,
                    median(programCpu), baselineCpu, median(programCpu) / baselineCpu,
                    freqlist == wavEntries && levels == wavLevels ? "" : "  RESULTS DIFFER");
    }

    // An hour: the piece repeated, without encoding it again.
    const QString hour = dir.filePath(QStringLiteral("hour.mp3"));
    QFile::remove(wav);
    if (!ffmpeg({QStringLiteral("-stream_loop"), QString::number(static_cast<int>(std::ceil(60 / minutes)) - 1),
                 QStringLiteral("-i"), mp3, QStringLiteral("-t"), QStringLiteral("3600"), QStringLiteral("-c"),
                 QStringLiteral("copy"), hour})) {
        std::fprintf(stderr, "could not write the 60-minute file\n");
        return 1;
    }
    for (int n : {1024, 16384}) {
        const std::optional<std::pair<double, qint64>> rss = analysisPeakRss(hour, n);
        if (!rss) {
            std::fprintf(stderr, "the analysis of the 60-minute file failed\n");
            return 1;
        }
        std::printf("60-minute MP3, N = %5d: peak RSS %.1f MiB, %lld chunks (goal: at most 96 MiB)\n", n, rss->first,
                    static_cast<long long>(rss->second));
    }
    return 0;
}
