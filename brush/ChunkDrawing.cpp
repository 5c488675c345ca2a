/*
 * Wraps a brush as a chunk sink: begin stores the algorithm number and hands over the run's
 * entries, and draw forwards each chunk.
 */
#include "brush/ChunkDrawing.h"

#include "brush/PaintBrush.h"

ChunkSink drawingWith(PaintBrush &brush, int algorithm)
{
    ChunkSink sink;
    sink.begin = [&brush, algorithm](std::shared_ptr<const FrequencyList> entries) {
        brush.currentAlgorithm = algorithm;
        brush.resetlistlinks(std::move(entries));
    };
    sink.draw = [&brush](const FreqEntry &entry, int index, double level) { brush.draw(entry, index, level); };
    return sink;
}
