#include "brush/Strokes.h"

void dynamite(StrokeState &, const FreqEntry &, double, RenderList &) {}
void ballOfYarn(StrokeState &, const FreqEntry &, double, RenderList &) {}
void threeDSymmetry(StrokeState &, const FreqEntry &, double, RenderList &) {}
void spirograph(StrokeState &, const FreqEntry &, double, RenderList &) {}
