#include "brush/TriangleStacker.h"

void triangleStacker(StackerState &, std::vector<BrushTriangle> &, std::vector<BrushEdge> &, const FreqEntry &, double,
                     RandomSource &, RenderList &)
{
}
