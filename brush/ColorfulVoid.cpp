#include "brush/ColorfulVoid.h"

void colorfulVoid(VoidState &, std::vector<BrushTriangle> &, const FreqEntry &, double, RenderList &) {}
