/*
 * Dispatches each chunk to the selected algorithm and keeps the state records the algorithms draw
 * on. A reset swaps a new shared record into `state`, and bindRun copies that pointer to
 * `runState`. Draws read through runRecord, so a run keeps its own record alive and untouched by
 * later resets. record<S> lends a run the layout it needs and replaces a record of another layout.
 * The brush lock covers the records, the frequency list and the random source.
 */
#include "brush/PaintBrush.h"

#include "brush/AlgorithmCatalogue.h"
#include "brush/ColorfulVoid.h"
#include "brush/IlluminateSnake.h"
#include "brush/Scatters.h"
#include "brush/ShapeFactories.h"
#include "brush/Strokes.h"
#include "brush/TriangleStacker.h"
#include "brush/Vortex.h"

#include <numeric>

// The first record holds no layout until a reset or record<S> gives it one.
PaintBrush::PaintBrush(RenderList &renderList)
    : rl(renderList), state(std::make_shared<BrushState>())
{
}

void PaintBrush::bindRun(std::shared_ptr<const FrequencyList> freqlist)
{
    std::lock_guard<std::mutex> guard(brushLock);
    fl = std::move(freqlist);
    runState = state;
}

void PaintBrush::draw(const FreqEntry &data, int datapos, double level)
{
    const AlgorithmInfo *info = algorithmByNumber(currentAlgorithm);
    // Numbers outside 1 to 12 and empty entries draw nothing and open no chunk.
    if (!info || data.empty())
        return;
    double second = 0;
    if (info->input == SecondInput::ChunkIndex)
        second = datapos;
    else if (info->input == SecondInput::SpectrumLevel)
        second = level;
    // The lock is taken after the lookup and held through beginChunk and the algorithm call, so no
    // reset, bind or reseed runs between them.
    std::lock_guard<std::mutex> guard(brushLock);
    rl.beginChunk(datapos, {data, level});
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
    // Only `state` changes; a bound `runState` still points at the record the run began with.
    state = std::make_shared<BrushState>(std::move(fresh));
}

void PaintBrush::resetStrokes() { resetTo({StrokeState{}, {}, {}}); }
void PaintBrush::resetColorfulVoid() { resetTo({VoidState{}, {}, {}}); }
void PaintBrush::resetVortex() { resetTo({VortexState{}, {}, {}}); }
void PaintBrush::resetIlluminateSnake() { resetTo({SnakeState{}, {}, {}}); }
void PaintBrush::resetTriangleStacker() { resetTo({StackerState{}, {}, {}}); }
void PaintBrush::resetSpiralingCircles() { resetTo({CirclesState{}, {}, {}}); }

BrushState &PaintBrush::runRecord()
{
    return runState ? *runState : *state;
}

template <class S> S &PaintBrush::record()
{
    BrushState &current = runRecord();
    // The whole record is replaced, so the triangle and edge stores are emptied along with the
    // layout.
    if (!std::holds_alternative<S>(current.algorithmState))
        current = BrushState{S{}, {}, {}};
    return std::get<S>(current.algorithmState);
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

// Frequency Dots: one red dot per chunk, left to right in time, height by the mean peak frequency.
void PaintBrush::drawFrequencyDots(const FreqEntry &data, double datapos)
{
    const double n = fl ? static_cast<double>(fl->size()) : 0.0;
    if (n <= 0)
        return;
    // Spreads chunks 0 to n over -1 to 1; with 100 chunks, chunk 50 lands at x = 0.
    const double x = 2.0 * datapos / n - 1.0;
    const double mean = std::accumulate(data.begin(), data.end(), 0.0) / static_cast<double>(data.size());
    // A mean of 1000 Hz gives y = 0.5, which is drawn at height 0.
    const double y = mean / 2000.0;
    rl.add(makeCircle(x, y - 0.5, 0.01, true, QColor::fromRgbF(1, 0, 0, 1)));
}

void PaintBrush::drawDynamite(const FreqEntry &data, double datapos) { dynamite(record<StrokeState>(), data, datapos, rl); }
void PaintBrush::drawBallOfYarn(const FreqEntry &data, double datapos) { ballOfYarn(record<StrokeState>(), data, datapos, rl); }
void PaintBrush::drawThreeDSymmetry(const FreqEntry &data, double level) { threeDSymmetry(record<StrokeState>(), data, level, rl); }
void PaintBrush::drawSpirograph(const FreqEntry &data, double level) { spirograph(record<StrokeState>(), data, level, rl); }

void PaintBrush::drawColorfulVoid(const FreqEntry &data, double level)
{
    // record runs before runRecord().triangles is taken, so a layout change that clears the store
    // happens before the store is handed on.
    VoidState &s = record<VoidState>();
    colorfulVoid(s, runRecord().triangles, data, level, rl);
}

void PaintBrush::drawVortex(const FreqEntry &data, double level) { vortex(record<VortexState>(), data, level, rl); }
void PaintBrush::drawIlluminateSnake(const FreqEntry &data, double level) { illuminateSnake(record<SnakeState>(), data, level, rl); }

void PaintBrush::drawTriangleStacker(const FreqEntry &data, double level)
{
    StackerState &s = record<StackerState>();
    BrushState &stores = runRecord();
    triangleStacker(s, stores.triangles, stores.edges, data, level, randomSource, rl);
}

void PaintBrush::drawSpiralingCircles(const FreqEntry &data, double level) { spiralingCircles(record<CirclesState>(), data, level, rl); }
void PaintBrush::drawCirculatingSquares(const FreqEntry &data, double datapos) { circulatingSquares(data, datapos, rl); }
void PaintBrush::drawSporadicSquares(const FreqEntry &data, double) { sporadicSquares(data, randomSource, rl); }
