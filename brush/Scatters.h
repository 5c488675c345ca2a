#pragma once

#include "brush/BrushState.h"

class RandomSource;
class RenderList;

// Spiraling Circles, Circulating Squares and Sporadic Squares: one filled shape per chunk.
void spiralingCircles(CirclesState &s, const FreqEntry &data, double level, RenderList &rl);
void circulatingSquares(const FreqEntry &data, double chunkIndex, RenderList &rl);
void sporadicSquares(const FreqEntry &data, RandomSource &random, RenderList &rl);
