#pragma once

#include "model/ShapeOrigin.h"
#include "runs/RunSettings.h"
#include "sound/ChunkSink.h"

#include <cstdint>
#include <optional>

class PaintBrush;

// The brush as a run's chunk sink: the run's start selects `algorithm` (1 to 12) and binds the run's
// frequency list, each chunk is drawn. Selecting on the worker, rather than when the run is made,
// leaves the brush alone until the run before has ended. With a `source` the run's start also enters
// it in the render list's run table (its algorithm filled in), so the records tell where they came from.
ChunkSink drawingWith(PaintBrush &brush, int algorithm, std::optional<RunSource> source = std::nullopt);

// Selects `algorithm` (1 to 12) afresh: its state on the brush reset, as choosing it in the window
// does. False when there is no such algorithm.
bool selectAlgorithm(PaintBrush &brush, int algorithm);

// A run made ready to start: the brush seeded and the sink that draws the run's chunks with it.
struct PreparedRun {
    ChunkSink sink;
    std::uint64_t seed = 0; // the settings' seed, or the one drawn for the run
};

// The one way a run is prepared, whoever starts it: the brush's random source seeded with the
// settings' seed (one drawn now when they have none) and the brush as the run's chunk sink for the
// settings' algorithm, entering `source` in the run table when given. Leaves the algorithm's state
// as it is (see selectAlgorithm). GUI or calling thread, while no run draws with the brush.
PreparedRun prepareRun(PaintBrush &brush, const RunSettings &settings, std::optional<RunSource> source = std::nullopt);

// The source of a run over the WAV file at `path` in chunks of `chunkSize` frames; the sample rate
// is read from the file's header (0 when it cannot be read, and the run will fail anyway).
RunSource fileRunSource(const QString &path, int chunkSize);
