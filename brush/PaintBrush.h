#pragma once

#include "brush/BrushState.h"
#include "brush/RandomSource.h"
#include "canvas/RenderList.h"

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
    void resetlistlinks(std::shared_ptr<const FrequencyList> freqlist);

    // Draws chunk `datapos` of the run; its records carry that index (see RenderList::beginChunk).
    void draw(const FreqEntry &data, int datapos, double spectdata);
    // Records drawn from now on belong to a run drawn from `source`.
    void beginRun(const RunSource &source);

    // State resets, run when the user selects an algorithm. Each replaces the state record whole.
    // A run that is under way keeps drawing on the record it started with, so it can neither read a
    // record of another layout nor spoil the fresh one.
    void SetAlg2345();
    void SetAlg6();
    void SetAlg7();
    void SetAlg8();
    void SetAlg9();
    void SetAlg10();

    // The algorithms; the second input is the chunk index or the spectrum level, as the catalogue
    // says (Sporadic Squares ignores it).
    void algorithm1(const FreqEntry &data, double datapos);
    void algorithm2(const FreqEntry &data, double datapos);
    void algorithm3(const FreqEntry &data, double datapos);
    void algorithm4(const FreqEntry &data, double spect);
    void algorithm5(const FreqEntry &data, double spect);
    void algorithm6(const FreqEntry &data, double spect);
    void algorithm7(const FreqEntry &data, double spect);
    void algorithm8(const FreqEntry &data, double spect);
    void algorithm9(const FreqEntry &data, double spect);
    void algorithm10(const FreqEntry &data, double spect);
    void algorithm11(const FreqEntry &data, double datapos);
    void algorithm12(const FreqEntry &data, double unused);

    static ShapeRecord makePoint(double x, double y, const QColor &col);
    static ShapeRecord makeLine(double x1, double y1, double x2, double y2, const QColor &col);
    static ShapeRecord makeCircle(double cx, double cy, double rad, bool fill, const QColor &col);
    static ShapeRecord makeRectangle(double ULx, double ULy, double LRx, double LRy, bool fill, const QColor &col);
    static ShapeRecord makeTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool fill,
                                    const QColor &col);
    static ShapeRecord makeFilledTriangle(const BrushTriangle &t, const QColor &col);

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
