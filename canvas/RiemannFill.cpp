#include "canvas/RiemannFill.h"

std::vector<ShapeRecord> riemannStrips(const ShapeRecord &)
{
    // Filled triangles are painted by their strips once the strip fill lands; until then nothing.
    return {};
}
