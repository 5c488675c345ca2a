#include "brush/Scatters.h"

#include "brush/RandomSource.h"
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"

#include <array>
#include <cmath>

namespace {

// The value the squares are coloured by: the mean of the first two channels, or the only one.
double squareValue(const FreqEntry &data)
{
    return data.size() > 1 ? (data[0] + data[1]) / 2 : data[0];
}

void appendSquare(double x, double y, const QColor &col, RenderList &rl)
{
    rl.add(makeRectangle(x - 0.05, y + 0.05, x + 0.05, y - 0.05, true, col));
}

// Divisors of rings 1 to 7, from the outer ring inwards.
constexpr std::array<double, 7> ringDivisors{1.06, 1.28, 1.6, 2.1, 2.95, 4.8, 12.0};

} // namespace

void spiralingCircles(CirclesState &s, const FreqEntry &data, double level, RenderList &rl)
{
    if (data.empty())
        return;
    s.angle += 0.51;
    s.ringCounter += 0.51;
    const double theta = std::fmod(s.angle, M_PI) * 2;

    double divisor = 0;
    for (std::size_t k = 0; k < ringDivisors.size(); ++k) {
        if (s.ringCounter <= static_cast<double>(k + 1) * M_PI) {
            divisor = ringDivisors[k];
            break;
        }
    }
    if (divisor == 0) {
        // Past the innermost ring: a chunk without a circle, then the outer ring again. The angle
        // runs on, so the next cycle lands elsewhere.
        s.ringCounter = 0;
        return;
    }

    const double f = data.front();
    const QColor col(static_cast<int>(std::fmod(level, 155.0) + 100), 75, static_cast<int>(std::fmod(f, 75.0) + 180));
    rl.add(makeCircle(std::cos(theta) / divisor, std::sin(theta) / divisor, 0.05, true, col));
}

void circulatingSquares(const FreqEntry &data, double chunkIndex, RenderList &rl)
{
    if (data.empty())
        return;
    const double v = squareValue(data);
    const double p = chunkIndex;
    const double angle = 5 * p / 1000 * 2 * M_PI;
    const double x = (p / 1000) * std::cos(angle);
    const double y = (p / 1000) * std::sin(angle);

    // (325, 326] falls in neither band and stays black.
    QColor col = QColor::fromRgbF(0, 0, 0, 1);
    if (v > 326)
        col = QColor::fromRgbF(1, 0, 0, 1);
    else if (v > 250 && v <= 325)
        col = QColor::fromRgbF(v / 1000, 1, v / 2000, 1);
    appendSquare(x, y, col, rl);
}

void sporadicSquares(const FreqEntry &data, RandomSource &random, RenderList &rl)
{
    if (data.empty())
        return;
    const double v = squareValue(data);
    // x is drawn first; two statements fix the order.
    const double x = random.uniformReal() * 2 - 1;
    const double y = random.uniformReal() * 2 - 1;

    // (299, 300] and (200, 201] fall in no band and stay black.
    QColor col = QColor::fromRgbF(0, 0, 0, 1);
    if (v > 300)
        col = QColor::fromRgbF(1, 0, 0, 1);
    else if (v > 201 && v <= 299)
        col = QColor::fromRgbF(0.5, 0, 0, 1);
    else if (v > 150 && v <= 200)
        col = QColor::fromRgbF(0, 1, 0, 1);
    appendSquare(x, y, col, rl);
}
