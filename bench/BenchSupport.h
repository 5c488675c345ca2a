#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <vector>

// What the benchmarks share: the music they analyse and paint (stereo 16-bit at 44100 Hz, two
// slowly gliding tones and a little noise, so the peaks move from chunk to chunk) and their timing.
namespace BenchMusic {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr qint64 headerBytes = 44;

// A file of `minutes`, written a minute at a time so the writing process stays small.
bool writeMusic(const QString &path, double minutes);

} // namespace BenchMusic

namespace BenchTiming {

double secondsSince(std::chrono::steady_clock::time_point start);
double median(std::vector<double> values);
// Wall time of one run of a program to its end (its standard error passed on); negative when it
// fails or exits with a status other than 0.
double timedRun(const QString &program, const QStringList &arguments);

} // namespace BenchTiming
