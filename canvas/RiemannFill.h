#pragma once

#include "canvas/ShapeRecord.h"

#include <vector>

// The strips that cover a filled triangle record: filled rectangle records in the triangle's
// colour, from its leftmost to its rightmost x. Painted directly, never added to a render list.
std::vector<ShapeRecord> riemannStrips(const ShapeRecord &triangle);
