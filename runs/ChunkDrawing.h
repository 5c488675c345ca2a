#pragma once

#include "model/ShapeOrigin.h"
#include "sound/ChunkSink.h"

#include <optional>

class PaintBrush;

// The brush as a run's chunk sink: the run's start selects `algorithm` (1 to 12) and binds the run's
// frequency list, each chunk is drawn. Selecting on the worker, rather than when the run is made,
// leaves the brush alone until the run before has ended. With a `source` the run's start also enters
// it in the render list's run table (its algorithm filled in), so the records tell where they came from.
ChunkSink drawingWith(PaintBrush &brush, int algorithm, std::optional<RunSource> source = std::nullopt);

// The source of a run over the WAV file at `path` in chunks of `chunkSize` frames; the sample rate
// is read from the file's header (0 when it cannot be read, and the run will fail anyway).
RunSource fileRunSource(const QString &path, int chunkSize);
