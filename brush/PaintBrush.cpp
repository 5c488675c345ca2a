#include "brush/PaintBrush.h"

#include "brush/AlgorithmCatalogue.h"

#include "brush/ColorfulVoid.h"
#include "brush/IlluminateSnake.h"
#include "brush/Scatters.h"
#include "brush/Strokes.h"
#include "brush/TriangleStacker.h"
#include "brush/Vortex.h"

#include <numeric>

PaintBrush::PaintBrush(RenderList &renderList)
    : rl(renderList), state(std::make_shared<BrushState>())
{
}

void PaintBrush::resetlistlinks(std::shared_ptr<const FrequencyList> freqlist)
{
    std::lock_guard<std::mutex> guard(brushLock);
    fl = std::move(freqlist);
    runState = state;
}

void PaintBrush::draw(const FreqEntry &data, int datapos, double spectdata)
{
    const AlgorithmInfo *info = algorithmByNumber(currentAlgorithm);
    if (!info || data.empty())
        return;
    double second = 0;
    if (info->input == SecondInput::ChunkIndex)
        second = datapos;
    else if (info->input == SecondInput::SpectrumLevel)
        second = spectdata;
    std::lock_guard<std::mutex> guard(brushLock);
    rl.beginChunk(datapos, {data, spectdata});
    (this->*info->operation)(data, second);
}

void PaintBrush::beginRun(const RunSource &source)
{
    std::lock_guard<std::mutex> guard(brushLock);
    rl.beginRun(source);
}

void PaintBrush::resetTo(BrushState fresh)
{
    std::lock_guard<std::mutex> guard(brushLock);
    state = std::make_shared<BrushState>(std::move(fresh));
}

void PaintBrush::SetAlg2345() { resetTo({StrokeState{}, {}, {}}); }
void PaintBrush::SetAlg6() { resetTo({VoidState{}, {}, {}}); }
void PaintBrush::SetAlg7() { resetTo({VortexState{}, {}, {}}); }
void PaintBrush::SetAlg8() { resetTo({SnakeState{}, {}, {}}); }
void PaintBrush::SetAlg9() { resetTo({StackerState{}, {}, {}}); }
void PaintBrush::SetAlg10() { resetTo({CirclesState{}, {}, {}}); }

BrushState &PaintBrush::runRecord()
{
    return runState ? *runState : *state;
}

template <class S> S &PaintBrush::record()
{
    BrushState &current = runRecord();
    if (!std::holds_alternative<S>(current.RLData))
        current = BrushState{S{}, {}, {}};
    return std::get<S>(current.RLData);
}

void PaintBrush::seedRandom(std::uint64_t seed)
{
    std::lock_guard<std::mutex> guard(brushLock);
    randomSource.seed(seed);
}

BrushState PaintBrush::stateSnapshot() const
{
    std::lock_guard<std::mutex> guard(brushLock);
    return *state;
}

ShapeRecord PaintBrush::makePoint(double x, double y, const QColor &col)
{
    return {Point, {x, y, 0, 0, 0, 0}, false, col};
}

ShapeRecord PaintBrush::makeLine(double x1, double y1, double x2, double y2, const QColor &col)
{
    return {Line, {x1, y1, x2, y2, 0, 0}, false, col};
}

ShapeRecord PaintBrush::makeCircle(double cx, double cy, double rad, bool fill, const QColor &col)
{
    return {Circle, {cx, cy, rad, 0, 0, 0}, fill, col};
}

ShapeRecord PaintBrush::makeRectangle(double ULx, double ULy, double LRx, double LRy, bool fill, const QColor &col)
{
    return {Rectangle, {ULx, ULy, LRx, LRy, 0, 0}, fill, col};
}

ShapeRecord PaintBrush::makeTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool fill,
                                     const QColor &col)
{
    return {Triangle, {x1, y1, x2, y2, x3, y3}, fill, col};
}

ShapeRecord PaintBrush::makeFilledTriangle(const BrushTriangle &t, const QColor &col)
{
    return makeTriangle(t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y, true, col);
}

// Frequency Dots: one red dot per chunk, left to right in time, height by the mean peak frequency.
void PaintBrush::algorithm1(const FreqEntry &data, double datapos)
{
    const double n = fl ? static_cast<double>(fl->size()) : 0.0;
    if (n <= 0)
        return;
    const double x = 2.0 * datapos / n - 1.0;
    const double mean = std::accumulate(data.begin(), data.end(), 0.0) / static_cast<double>(data.size());
    const double y = mean / 2000.0;
    rl.add(makeCircle(x, y - 0.5, 0.01, true, QColor::fromRgbF(1, 0, 0, 1)));
}

void PaintBrush::algorithm2(const FreqEntry &data, double datapos) { dynamite(record<StrokeState>(), data, datapos, rl); }
void PaintBrush::algorithm3(const FreqEntry &data, double datapos) { ballOfYarn(record<StrokeState>(), data, datapos, rl); }
void PaintBrush::algorithm4(const FreqEntry &data, double spect) { threeDSymmetry(record<StrokeState>(), data, spect, rl); }
void PaintBrush::algorithm5(const FreqEntry &data, double spect) { spirograph(record<StrokeState>(), data, spect, rl); }

void PaintBrush::algorithm6(const FreqEntry &data, double spect)
{
    VoidState &s = record<VoidState>();
    colorfulVoid(s, runRecord().TriangleList, data, spect, rl);
}

void PaintBrush::algorithm7(const FreqEntry &data, double spect) { vortex(record<VortexState>(), data, spect, rl); }
void PaintBrush::algorithm8(const FreqEntry &data, double spect) { illuminateSnake(record<SnakeState>(), data, spect, rl); }

void PaintBrush::algorithm9(const FreqEntry &data, double spect)
{
    StackerState &s = record<StackerState>();
    BrushState &stores = runRecord();
    triangleStacker(s, stores.TriangleList, stores.LineList, data, spect, randomSource, rl);
}

void PaintBrush::algorithm10(const FreqEntry &data, double spect) { spiralingCircles(record<CirclesState>(), data, spect, rl); }
void PaintBrush::algorithm11(const FreqEntry &data, double datapos) { circulatingSquares(data, datapos, rl); }
void PaintBrush::algorithm12(const FreqEntry &data, double) { sporadicSquares(data, randomSource, rl); }
