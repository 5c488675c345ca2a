#pragma once

// Measures the benchmarks share: wall and processor time, medians, and the peak resident memory
// of an analysis in a fresh process.

#include "sound/SoundSource.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

inline double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Processor time (user and system) of every thread of this process so far.
inline double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The body of a fresh process of a benchmark (run as `PROGRAM --analyse-only PATH N`): analyses
// the file at chunk size n and prints its peak RSS in MiB and the chunk count. The exit status.
inline int analyseOnly(const QString &path, int n)
{
    FrequencyList freqlist;
    std::vector<double> levels;
    if (analyseSoundFile(path, n, freqlist, levels).outcome != AnalysisOutcome::Done)
        return 1;
    std::printf("%.1f %zu\n", peakRssMiB(), freqlist.size());
    return 0;
}

// Runs this program again as such a fresh process: its peak RSS in MiB and chunk count, or
// nothing when it failed.
inline std::optional<std::pair<double, qint64>> analysisPeakRss(const QString &path, int n)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--analyse-only"), path, QString::number(n)});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || fields.size() != 2)
        return std::nullopt;
    return std::make_pair(fields[0].toDouble(), fields[1].toLongLong());
}
