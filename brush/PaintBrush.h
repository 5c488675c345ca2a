#pragma once

#include "brush/BrushState.h"
#include "brush/RandomSource.h"
#include "model/RenderList.h"

#include <QColor>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Turns each chunk's numbers into shape records with the selected drawing algorithm. One brush
// lives as long as the main window. The brush lock guards the algorithm state; `draw` holds it for
// its whole call and takes the render list's lock inside it for each append, so the brush lock is
// always taken first.
class PaintBrush {
public:
    explicit PaintBrush(RenderList &renderList);

    // The algorithm number, 1 to 12, that `draw` dispatches on; set when a run starts.
    std::atomic<int> currentAlgorithm{1};

    // Binds the run's frequency list and the state record the run draws on. A worker calls it once
    // per run, before its first `draw`.
    void bindRun(std::shared_ptr<const FrequencyList> freqlist);

    // Draws chunk `datapos` (0-based) of the run; its records carry that index (see
    // RenderList::beginChunk). `data` holds the chunk's peak frequencies in Hz, `level` its spectrum
    // level (an unnormalised FFT magnitude, 0 or more).
    void draw(const FreqEntry &data, int datapos, double level);
    // Records drawn from now on belong to a run drawn from `source`.
    void beginRun(const RunSource &source);

    // State resets, run when the user selects an algorithm. Each replaces the state record whole.
    // A run that is under way keeps drawing on the record it started with, so it can neither read a
    // record of another layout nor spoil the fresh one.
    void resetStrokes();
    void resetColorfulVoid();
    void resetVortex();
    void resetIlluminateSnake();
    void resetTriangleStacker();
    void resetSpiralingCircles();

    // The algorithms; the second input is the chunk index or the spectrum level, as the catalogue
    // says (Sporadic Squares ignores it).
    void drawFrequencyDots(const FreqEntry &data, double datapos);
    void drawDynamite(const FreqEntry &data, double datapos);
    void drawBallOfYarn(const FreqEntry &data, double datapos);
    void drawThreeDSymmetry(const FreqEntry &data, double level);
    void drawSpirograph(const FreqEntry &data, double level);
    void drawColorfulVoid(const FreqEntry &data, double level);
    void drawVortex(const FreqEntry &data, double level);
    void drawIlluminateSnake(const FreqEntry &data, double level);
    void drawTriangleStacker(const FreqEntry &data, double level);
    void drawSpiralingCircles(const FreqEntry &data, double level);
    void drawCirculatingSquares(const FreqEntry &data, double datapos);
    void drawSporadicSquares(const FreqEntry &data, double unused);

    // The random source of Sporadic Squares and Triangle Stacker; seeded randomly unless a seed is given.
    void seedRandom(std::uint64_t seed);

    // A copy of the selected algorithm's state record, taken under the brush lock.
    BrushState stateSnapshot() const;

private:
    void resetTo(BrushState fresh);
    // The record the current run draws on, in layout S; a record of another layout (possible only
    // when no reset ran for S) is replaced by S's initial values.
    template <class S> S &record();
    BrushState &runRecord();

    mutable std::mutex brushLock;
    RenderList &rl;
    std::shared_ptr<const FrequencyList> fl;
    std::shared_ptr<BrushState> state;
    std::shared_ptr<BrushState> runState;
    RandomSource randomSource;
};
