/*
 * Renders one sound file without a window. run() checks the file, resets the chosen algorithm's
 * brush and seeds it. It then drives a FileRun to completion on that run's worker and waits for
 * it. Hooks store the analysis results in freqlist and SpectList, count chunks for the progress
 * callback and capture any failure message, which becomes run()'s error. The seed is fixed at
 * construction, so every run() of one job uses the same seed.
 */
#include "app/render/RenderJob.h"

#include "brush/AlgorithmCatalogue.h"
#include "brush/ChunkDrawing.h"
#include "brush/RandomSource.h"
#include "sound/FileRun.h"
#include "sound/SoundFileCheck.h"

#include <atomic>

// Without a given seed, one is drawn once here and then reused by every run().
RenderJob::RenderJob(Settings runSettings, Progress onProgress)
    : settings(runSettings), progress(std::move(onProgress)),
      runSeed(runSettings.seed ? *runSettings.seed : RandomSource::drawSeed())
{
}

// error must point to a string. It is written only when false is returned.
bool RenderJob::run(const QString &path, QString *error)
{
    // The window's file check.
    if (!isReadableSoundFile(path)) {
        *error = QStringLiteral("The file %1 could not be loaded.").arg(path);
        return false;
    }

    const AlgorithmInfo *algorithm = algorithmByNumber(settings.algorithm);
    if (!algorithm) {
        *error = QStringLiteral("There is no algorithm %1.").arg(settings.algorithm);
        return false;
    }
    // reset is an optional member-function pointer, called on the brush so that each file starts
    // from the algorithm's initial state.
    if (algorithm->reset)
        (paintbrush.*(algorithm->reset))();
    paintbrush.seedRandom(runSeed);

    // The hooks run on the worker; join() below orders their writes before the reads that follow.
    QString failure;
    int chunks = 0;
    int drawn = 0;
    SoundWorker::Hooks hooks;
    hooks.failed = [&failure](const QString &message) { failure = message; };
    // With 4 chunks, the first four requests report 1/4 to 4/4. The extra request after the last
    // chunk finds drawn equal to chunks and reports nothing. A request made before the analysis
    // has arrived also reports nothing, because chunks is still 0.
    hooks.requestRepaint = [&] {
        // The run asks once more after its last chunk.
        if (progress && drawn < chunks)
            progress(++drawn, chunks);
    };
    FileRun::AnalysisHook analysed = [&](std::shared_ptr<const FrequencyList> entries,
                                         std::shared_ptr<const std::vector<double>> levels) {
        freqlist = std::move(entries);
        SpectList = std::move(levels);
        chunks = static_cast<int>(freqlist->size());
    };

    // The cancel flag is a fresh false that nothing here sets, so the run always goes to its end.
    FileRun fileRun(FileRun::Parameters{path, settings.chunkSize, nullptr}, drawingWith(paintbrush, settings.algorithm),
                    std::make_shared<std::atomic<bool>>(false), hooks, analysed);
    fileRun.start(nullptr);
    fileRun.join();

    // A non-empty failure means the failed hook fired during the run.
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    return true;
}
