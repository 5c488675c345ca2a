#pragma once

#include "brush/BrushState.h"
#include "model/ShapeOrigin.h"
#include "model/ShapeRecord.h"

#include <QByteArray>
#include <QPoint>

#include <optional>

// One JSON object per line. Numbers are written in the shortest form that reads back to the very
// same double; a value that is not finite has no JSON form and is written as null.

QByteArray jsonNumber(double value);

// {"chunk":0,"entry":[440,1000],"level":12345.678}
QByteArray analysisLine(int chunk, const FreqEntry &entry, double level);

// {"kind":2,"geometry":[cx,cy,rad],"fill":true,"color":[r,g,b,a],"chunk":3}; the geometry holds the
// kind's fields in their order, the colour its 8-bit components, the chunk the index of the chunk
// that drew the record (-1 for none). Points and lines carry no fill.
QByteArray shapeLine(const ShapeRecord &record, int chunk);

// What the window's "What Drew This?" box says about the pixel `at`: {"at":[x,y],"shape":null} when
// no record is under it, else the record's position in the list, kind, fill and colour, and where it
// came from (its chunk, the chunk's time range in seconds and as m:ss.mmm, the peak frequencies in
// Hz, the level, the run's algorithm, chunk size and source).
QByteArray originLine(QPoint at, std::optional<int> position, const ShapeRecord *record,
                      const std::optional<ShapeOrigin> &origin);
