#pragma once

#include "brush/BrushState.h"

#include <vector>

class RandomSource;
class RenderList;

// Triangle Stacker: a mesh grown from a seed triangle on random open edges, then replayed.
// The first call draws the seed; while open edges remain, each call stands one new triangle on a
// random open edge (dropping edges whose triangle does not fit); after that each call redraws one
// built triangle in turn.
void triangleStacker(StackerState &s, std::vector<BrushTriangle> &triangles, std::vector<BrushEdge> &edges,
                     const FreqEntry &data, double level, RandomSource &random, RenderList &rl);

// True when P1, P2, P3 turn anticlockwise (strictly; collinear points give false).
bool ccw(const BrushPoint &Point1, const BrushPoint &Point2, const BrushPoint &Point3);

// True when segment AB crosses segment CD.
bool intersect(const BrushPoint &A, const BrushPoint &B, const BrushPoint &C, const BrushPoint &D);

// True when the point lies in [-1, 1] x [-1, 1], border included.
bool isValidPoint(const BrushPoint &Point);

// True when no edge of the candidate crosses an edge of any triangle in the list; edge pairs that
// share an endpoint are not tested, so triangles may meet at vertices and along shared edges.
bool isValidTriangle(const BrushTriangle &Triangle, const std::vector<BrushTriangle> &triangles);
