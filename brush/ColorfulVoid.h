#pragma once

#include "brush/BrushState.h"

#include <vector>

class RenderList;

// Colorful Void: a square whirling inwards, then a replay of its stored corner triangles.
void colorfulVoid(VoidState &s, std::vector<BrushTriangle> &TriangleList, const FreqEntry &data, double level,
                  RenderList &rl);
