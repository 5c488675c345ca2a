/*
 * Turns a chunk's spectrum level into a size on a ramp clamped at 10000 and 200000, and turns its
 * first frequency into a hue.
 */
#include "brush/ChunkScales.h"

namespace {

constexpr double quietLevel = 10000;
constexpr double loudLevel = 200000;

} // namespace

double levelRamp(double level, double atQuiet, double atLoud, double from, double span)
{
    if (level >= loudLevel)
        return atLoud;
    if (level <= quietLevel)
        return atQuiet;
    // Level 105000 lies halfway along the ramp, so from 0.1 and span 0.1 give 0.15.
    return (level - quietLevel) / (loudLevel - quietLevel) * span + from;
}

double levelRamp(double level, double from, double span)
{
    return levelRamp(level, from, from + span, from, span);
}

int frequencyHue(const FreqEntry &data)
{
    const double f = data.empty() ? 0.0 : data[0];
    return static_cast<int>(static_cast<long long>(f * 10) % 360);
}
