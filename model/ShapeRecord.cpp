#include "model/ShapeRecord.h"

// A picture holds millions of records (3.1 million for an hour of Illuminate Snake).
static_assert(sizeof(ShapeRecord) <= 56, "a shape record grew");

int ShapeRecord::geometrySize(int kind)
{
    switch (kind) {
    case Point: return 2;
    case Line: return 4;
    case Circle: return 3;
    case Rectangle: return 4;
    case Triangle: return 6;
    default: return 0;
    }
}
