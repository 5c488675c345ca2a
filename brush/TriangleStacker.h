#pragma once

#include "brush/BrushState.h"

#include <vector>

class RandomSource;
class RenderList;

// Triangle Stacker: a mesh grown from a seed triangle on random open edges, then replayed.
void triangleStacker(StackerState &s, std::vector<BrushTriangle> &TriangleList, std::vector<BrushEdge> &LineList,
                     const FreqEntry &data, double level, RandomSource &random, RenderList &rl);
