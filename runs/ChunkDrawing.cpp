/*
 * Connects runs to the brush: prepareRun seeds the brush's random source and returns the sink from
 * drawingWith, whose begin callback switches the brush's algorithm and binds the frequency list
 * only once the worker starts the run. selectAlgorithm resets an algorithm's state separately, so
 * a caller that wants a fresh state calls it before prepareRun, as RenderJob does.
 */
#include "runs/ChunkDrawing.h"

#include "brush/AlgorithmCatalogue.h"
#include "brush/PaintBrush.h"
#include "brush/RandomSource.h"
#include "sound/WavFrameReader.h"

ChunkSink drawingWith(PaintBrush &brush, int algorithm, std::optional<RunSource> source)
{
    if (source) {
        source->algorithm = algorithm;
        const AlgorithmInfo *info = algorithmByNumber(algorithm);
        source->algorithmName = info ? QString::fromUtf8(info->name) : QString();
    }
    ChunkSink sink;
    // The lambda keeps its own copy of source, but holds the brush by reference, so the brush must
    // outlive the sink.
    sink.begin = [&brush, algorithm, source](std::shared_ptr<const FrequencyList> entries) {
        brush.currentAlgorithm = algorithm;
        brush.bindRun(std::move(entries));
        if (source)
            brush.beginRun(*source);
    };
    sink.draw = [&brush](const FreqEntry &entry, int index, double level) { brush.draw(entry, index, level); };
    return sink;
}

bool selectAlgorithm(PaintBrush &brush, int algorithm)
{
    const AlgorithmInfo *info = algorithmByNumber(algorithm);
    if (!info)
        return false;
    if (info->reset)
        (brush.*(info->reset))();
    return true;
}

PreparedRun prepareRun(PaintBrush &brush, const RunSettings &settings, std::optional<RunSource> source)
{
    // The optional is tested for presence, so a given seed of 0 is kept rather than redrawn.
    const std::uint64_t seed = settings.seed ? *settings.seed : RandomSource::drawSeed();
    brush.seedRandom(seed);
    return {drawingWith(brush, settings.algorithm, std::move(source)), seed};
}

RunSource fileRunSource(const QString &path, int chunkSize)
{
    WavFrameReader reader;
    RunSource source;
    source.path = path;
    source.chunkSize = chunkSize;
    source.sampleRate = reader.open(path) ? reader.sampleRate() : 0;
    return source;
}
