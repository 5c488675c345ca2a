#include "runs/RenderJob.h"

#include "base/RegularFile.h"
#include "runs/ChunkDrawing.h"
#include "runs/FileRun.h"
#include "sound/SoundSource.h"
#include "sound/WavFrameReader.h"

#include <QFile>

#include <atomic>

RenderJob::RenderJob(Settings runSettings, Progress onProgress)
    : settings(std::move(runSettings)), progress(std::move(onProgress))
{
}

Result<void> RenderJob::run()
{
    const QString &path = settings.run.input;
    // Any format but a WAV file the window reads must open and decode. Such a WAV file is checked
    // by the analysis itself, which reads every byte once for the lists and the hash alike. A file
    // gone or no regular file gets the short message.
    QFile file;
    if (!openRegularFile(file, path))
        return Failure{QStringLiteral("The file %1 could not be loaded.").arg(path)};
    file.close();
    if (!WavFrameReader().open(path)) {
        if (const Result<void> checked = checkSoundFile(path); !checked)
            return Failure{QStringLiteral("The file %1 could not be loaded: %2.").arg(path, checked.failure().reason)};
    }

    if (!selectAlgorithm(paintbrush, settings.run.algorithm))
        return Failure{QStringLiteral("There is no algorithm %1.").arg(settings.run.algorithm)};
    const PreparedRun prepared = prepareRun(paintbrush, settings.run, fileRunSource(path, settings.run.chunkSize));
    runSeed = prepared.seed;

    // The hooks run on the worker; join() below orders their writes before the reads that follow.
    QString failure;
    int chunks = 0;
    int drawn = 0;
    SoundWorker::Hooks hooks;
    hooks.failed = [&failure](const QString &message) { failure = message; };
    hooks.warned = [this](const QString &message) { damage = message; };
    hooks.requestRepaint = [&] {
        // The run asks once more after its last chunk.
        if (progress && drawn < chunks)
            progress(++drawn, chunks);
    };
    // For a WAV file the file check is the analysis itself: it reads every byte, so a file the
    // window's check refuses fails it as well, with the same message.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    bool otherInput = false;
    FileRun::AnalysisHook analysed = [&](std::shared_ptr<const FrequencyList> entries,
                                         std::shared_ptr<const std::vector<double>> levels,
                                         const QByteArray &inputHash) {
        freqlist = std::move(entries);
        chunkLevels = std::move(levels);
        sha256 = inputHash;
        chunks = static_cast<int>(freqlist->size());
        otherInput = settings.requiredSha256 && inputHash != *settings.requiredSha256;
        if (otherInput)
            *stop = true;
    };

    FileRun fileRun(FileRun::Parameters{path, settings.run.chunkSize, nullptr}, prepared.sink, stop, hooks, analysed);
    fileRun.start(nullptr);
    fileRun.join();

    if (otherInput)
        return Failure{QStringLiteral("The file %1 is not the one the recipe was painted from: its SHA-256 differs.").arg(path)};
    if (!failure.isEmpty())
        return Failure{failure};
    return {};
}
