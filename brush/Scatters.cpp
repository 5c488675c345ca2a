#include "brush/Scatters.h"

void spiralingCircles(CirclesState &, const FreqEntry &, double, RenderList &) {}
void circulatingSquares(const FreqEntry &, double, RenderList &) {}
void sporadicSquares(const FreqEntry &, RandomSource &, RenderList &) {}
