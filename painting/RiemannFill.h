#pragma once

#include "model/ShapeRecord.h"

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

// One strip of the fill: its first corner (sx, sy) on one side of the triangle at the strip's start
// and its second corner (ex, ey) on the other side at the strip's end (unsorted), world units.
struct Strip {
    double sx = 0, sy = 0;
    double ex = 0, ey = 0;
};

// Walks the strips that cover a filled triangle record, from its leftmost to its rightmost x, one
// at a time and without storing them: RiemannResolution strips, one strip (the one-pixel column of
// the collapsed segment) when all three vertices share one x, none when a coordinate is not finite.
class StripWalk {
public:
    explicit StripWalk(const ShapeRecord &triangle);
    // The next strip into `strip`; false once the strips have run out.
    bool next(Strip &strip);

private:
    StripFrame frame;
    int count = 0; // strips in all
    int k = 0;     // strips handed out so far
    double top = 0, bottom = 0; // the collapsed segment's ends
    double slopeBM = 0, slopeBE = 0, slopeME = 0; // of the sides, from the begin, middle and end vertex
    double stripWidth = 0;                        // range / RiemannResolution
};

// The strips as filled rectangle records in the triangle's colour, in walk order. Painted directly,
// never added to a render list.
std::vector<ShapeRecord> riemannStrips(const ShapeRecord &triangle);
