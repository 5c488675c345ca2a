#include "brush/Strokes.h"

#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <cmath>

namespace {

// Joins the previous point to the new one and makes the new one the previous point.
void strokeTo(StrokeState &s, double x, double y, const QColor &col, RenderList &rl)
{
    rl.add(makeLine(s.x, s.y, x, y, col));
    s.x = x;
    s.y = y;
}

// One more step on the running sum; summing (not multiplying a count) keeps long runs on the
// same angles as before.
double nextTheta(StrokeState &s)
{
    s.stepAngle += 0.1;
    return std::fmod(s.stepAngle, M_PI) * 2;
}

// Colour components are whole numbers; the real values are cut toward zero.
int whole(double v)
{
    return static_cast<int>(v);
}

} // namespace

void dynamite(StrokeState &s, const FreqEntry &data, double chunkIndex, RenderList &rl)
{
    if (data.empty())
        return;
    const double f = data.front();
    const double theta = nextTheta(s);
    const double r = std::fmod(f, 1.0);
    const QColor col(200, whole(std::fmod(chunkIndex, 200.0) + 55), whole(std::fmod(f, 100.0) + 55));
    strokeTo(s, std::cos(theta) * r, std::sin(theta) * r, col, rl);
}

void ballOfYarn(StrokeState &s, const FreqEntry &data, double chunkIndex, RenderList &rl)
{
    if (data.empty())
        return;
    const double f = data.front();
    // The angle comes from the frequency itself, so the step angle stays where it is.
    const double theta = std::fmod(f, M_PI) * 2;
    const double r = std::fmod(f, 1.0);
    const QColor col(whole(std::fmod(chunkIndex, 155.0) + 100), 100, whole(std::fmod(f, 155.0) + 100));
    strokeTo(s, std::cos(theta) * r, std::sin(theta) * r, col, rl);
}

void threeDSymmetry(StrokeState &s, const FreqEntry &data, double level, RenderList &rl)
{
    if (data.empty())
        return;
    const double f = data.front();
    const double theta = nextTheta(s);
    const QColor col(175, whole(std::fmod(level, 200.0) + 55), whole(std::fmod(f, 100.0) + 155));
    strokeTo(s, std::sin(10 * theta), std::sin(8 * theta), col, rl);
}

void spirograph(StrokeState &s, const FreqEntry &data, double level, RenderList &rl)
{
    if (data.empty())
        return;
    const double f = data.front();
    const double theta = nextTheta(s);
    const double x = (std::cos(theta) - std::cos(9 * theta)) / 2;
    const double y = (std::sin(theta) - std::sin(9 * theta)) / 2;
    const QColor col(50, whole(std::fmod(level, 155.0) + 100), whole(std::fmod(f, 155.0) + 100));
    strokeTo(s, x, y, col, rl);
}
