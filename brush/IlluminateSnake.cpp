#include "brush/IlluminateSnake.h"

#include "brush/ChunkScales.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <cmath>

std::array<int, 3> getRBG(int RBGVal)
{
    const int v = RBGVal;
    // Ranges share their end points; the first that holds v wins, and both agree there.
    if (v < 0)
        return {0, 0, 0};
    if (v <= 255)
        return {255, 0, v};
    if (v <= 510)
        return {255 - (v - 255), 0, 255};
    if (v <= 765)
        return {0, v - 510, 255};
    if (v <= 1020)
        return {0, 255, 255 - (v - 765)};
    if (v <= 1275)
        return {v - 1020, 255, 0};
    if (v <= 1530)
        return {255, 255 - (v - 1275), 0};
    return {0, 0, 0};
}

namespace {

// Position on the colour ring of a frequency against its running maximum, 0 to 1530.
int ringPosition(double f, double maxFreq)
{
    return maxFreq > 0 ? static_cast<int>(f / maxFreq * 1530) : 0;
}

double circleRadius(double level)
{
    return levelRamp(level, 0.1, 0.1);
}

// Ten circles, largest and faintest first, so the smaller opaque ones on top make the head glow.
void drawHead(double x, double y, double radius, const std::array<int, 3> &rgb, RenderList &rl)
{
    QColor col(rgb[0], rgb[1], rgb[2]);
    for (int i = 0; i < 10; ++i) {
        col.setAlpha(static_cast<int>(255 * ((i + 1) * 0.1)));
        rl.add(makeCircle(x, y, radius / (i + 1), true, col));
    }
}

} // namespace

void illuminateSnake(SnakeState &s, const FreqEntry &data, double level, RenderList &rl)
{
    if (data.empty())
        return;
    const double f0 = data[0];
    const bool twoHeads = data.size() > 1;

    if (s.firstCall || f0 > s.maxFreq1)
        s.maxFreq1 = f0;
    std::array<int, 3> colour2{};
    if (twoHeads) {
        const double f1 = data[1];
        if (s.firstCall || f1 > s.maxFreq2)
            s.maxFreq2 = f1;
        colour2 = getRBG(ringPosition(f1, s.maxFreq2));
    }
    const std::array<int, 3> colour1 = getRBG(ringPosition(f0, s.maxFreq1));

    const double radius = circleRadius(level);
    const double alpha1 = s.angleUnit * 0.5 + s.turn;
    const double alpha2 = s.angleUnit * 1.5 + s.turn;
    drawHead(s.pathRadius1 * std::cos(alpha1), s.pathRadius1 * std::sin(alpha1), radius, colour1, rl);
    if (twoHeads)
        drawHead(s.pathRadius2 * std::cos(alpha2), s.pathRadius2 * std::sin(alpha2), radius, colour2, rl);

    // Spiral out, then hold the distance; head 2 moves on even on chunks where it is not drawn.
    if (s.pathRadius1 > 1)
        s.pathRadius1 = 1;
    else if (s.pathRadius1 < 1)
        s.pathRadius1 += 0.05;
    if (s.pathRadius2 > 0.5)
        s.pathRadius2 = 0.5;
    else if (s.pathRadius2 < 0.5)
        s.pathRadius2 += 0.025;

    s.turn += 0.1;
    s.firstCall = false;
}
