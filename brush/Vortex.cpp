#include "brush/Vortex.h"

void vortex(VortexState &, const FreqEntry &, double, RenderList &) {}
