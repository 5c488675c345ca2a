#include "model/ShapeRecord.h"

// A picture holds hundreds of thousands of records: the origin stamp may cost each one 8 bytes on
// x86-64 (80 before it), no more.
static_assert(sizeof(void *) != 8 || sizeof(ShapeRecord) <= 88, "a shape record grew");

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
