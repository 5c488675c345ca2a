#pragma once

#include "brush/BrushState.h"
#include "canvas/ShapeRecord.h"

#include <QByteArray>

// One JSON object per line. Numbers are written in the shortest form that reads back to the very
// same double; a value that is not finite has no JSON form and is written as null.

QByteArray jsonNumber(double value);

// {"chunk":0,"entry":[440,1000],"level":12345.678}
QByteArray analysisLine(int chunk, const FreqEntry &entry, double level);

// {"kind":2,"geometry":[cx,cy,rad],"fill":true,"color":[r,g,b,a]}; the geometry holds the kind's
// fields in their order, the colour its 8-bit components. Points and lines carry no fill.
QByteArray shapeLine(const ShapeRecord &record);
