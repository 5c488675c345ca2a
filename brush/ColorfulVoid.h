#pragma once

#include "brush/BrushState.h"

#include <vector>

class RenderList;

// Colorful Void: a square whirling inwards, then a replay of its stored corner triangles.
// Each growing step inscribes a smaller, turned square, draws the four corner triangles between
// the two and the old square's sides, and keeps the triangles; once corner 1 is within 0.05 of the
// centre every step redraws one stored group of four in the chunk's colours.
void colorfulVoid(VoidState &s, std::vector<BrushTriangle> &triangles, const FreqEntry &data, double level,
                  RenderList &rl);
