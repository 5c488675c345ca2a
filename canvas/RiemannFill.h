#pragma once

#include "canvas/ShapeRecord.h"

#include <vector>

// Number of vertical strips that cover one filled triangle, whatever its size on screen.
constexpr int RiemannResolution = 250;

// How a triangle is split for the strip fill: the begin and end vertex of the pair whose x differ
// most (B left of E) and the middle vertex M, with xB <= xM <= xE.
struct StripFrame {
    double xB = 0, yB = 0;
    double xE = 0, yE = 0;
    double xM = 0, yM = 0;
    double range = 0; // xE - xB
};

// Picks the spanning pair from the vertices in record order: (V1, V3) first, then (V1, V2), then
// (V2, V3), a later pair replacing only when strictly wider.
StripFrame spanningPair(const ShapeRecord &triangle);

// The strips that cover a filled triangle record: filled rectangle records in the triangle's
// colour, from its leftmost to its rightmost x, each with its first corner on one side of the
// triangle at the strip's start and its second corner on the other side at the strip's end
// (unsorted). Painted directly, never added to a render list.
std::vector<ShapeRecord> riemannStrips(const ShapeRecord &triangle);
