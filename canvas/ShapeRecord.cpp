/*
 * Number of geometry values each kind uses; unknown kinds use none.
 */
#include "canvas/ShapeRecord.h"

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
