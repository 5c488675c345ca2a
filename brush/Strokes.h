#pragma once

#include "brush/BrushState.h"

class RenderList;

// The four stroke algorithms: each joins the previous point to a new one with one line per chunk.
void dynamite(StrokeState &s, const FreqEntry &data, double chunkIndex, RenderList &rl);
void ballOfYarn(StrokeState &s, const FreqEntry &data, double chunkIndex, RenderList &rl);
void threeDSymmetry(StrokeState &s, const FreqEntry &data, double level, RenderList &rl);
void spirograph(StrokeState &s, const FreqEntry &data, double level, RenderList &rl);
