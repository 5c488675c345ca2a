#include "brush/Vortex.h"

#include "brush/ChunkScales.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <array>
#include <cmath>

namespace {

QColor lineColour(double f0, double maxFreq)
{
    if (!(maxFreq > 0))
        return QColor(0, 0, 255);
    // -255 at 0 Hz, 0 at half the maximum, 255 at the maximum: cyan, blue, magenta.
    const double redGreen = f0 / maxFreq * 510 - 255;
    if (redGreen < 0)
        return QColor(0, static_cast<int>(std::fabs(redGreen)), 255);
    return QColor(static_cast<int>(redGreen), 0, 255);
}

// Continuous at both ends of the ramp: 1 up to 10000, then 0.3 more (or less) by 200000.
double sizeMultiplier(double level, bool growing)
{
    return levelRamp(level, 1, growing ? 0.3 : -0.3);
}

} // namespace

void vortex(VortexState &s, const FreqEntry &data, double level, RenderList &rl)
{
    if (data.empty())
        return;
    const double f0 = data.front();
    if (s.firstCall || f0 > s.maxFreq)
        s.maxFreq = f0;

    const QColor lineCol = lineColour(f0, s.maxFreq);
    const double multiplier = sizeMultiplier(level, s.growing);

    constexpr int points = 11;
    std::array<double, points> px{};
    std::array<double, points> py{};
    for (int k = 0; k < points; ++k) {
        const double c = 0.5 - 2.0 * k / 11.0;
        const double alpha = s.angleUnit * c + s.turn;
        px[k] = s.radius * std::cos(alpha);
        py[k] = s.radius * std::sin(alpha);
    }
    // Each line runs five points on; starting from P1 the eleven lines close one star.
    for (int j = 0; j < points; ++j) {
        const int from = (5 * j) % points;
        const int to = (from + 5) % points;
        rl.add(makeLine(px[from], py[from], px[to], py[to], lineCol));
    }

    // The star was drawn at its old size; the new one shows next chunk.
    s.radius *= multiplier;
    if (s.growing && s.radius > 1)
        s.growing = false;
    if (!s.growing && s.radius < 0.1)
        s.growing = true;
    s.turn += 0.03;
    s.firstCall = false;
}
