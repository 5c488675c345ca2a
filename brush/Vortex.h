#pragma once

#include "brush/BrushState.h"

class RenderList;

// Vortex: an eleven-pointed star that turns each chunk and breathes with the spectrum level.
void vortex(VortexState &s, const FreqEntry &data, double level, RenderList &rl);
