#pragma once

#include "sound/ChunkSink.h"

class PaintBrush;

// The brush as a run's chunk sink: the run's start selects `algorithm` (1 to 12) and binds the run's
// frequency list, each chunk is drawn. Selecting on the worker, rather than when the run is made,
// leaves the brush alone until the run before has ended.
ChunkSink drawingWith(PaintBrush &brush, int algorithm);
