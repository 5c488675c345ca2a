#pragma once

#include "runs/SoundWorker.h"
#include "sound/ChunkSink.h"
#include "sound/FilePlayback.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <vector>

// A file run: analyses the whole sound file (a WAV file streamed from the file on two threads,
// which also hash it; any other format decoded beside the analysis and hashed after it, see
// analyseSoundFile), then hands it to its sink chunk by chunk, silently or paced by its playback
// (WAV files only).
class FileRun : public SoundWorker {
public:
    struct Parameters {
        QString path;
        int chunkSize = 16384;                   // frames
        std::unique_ptr<FilePlayback> playback; // none: a silent run
    };
    // Called on the worker with the run's frequency entries, levels and the input's SHA-256 (64
    // lowercase hex digits), once the analysis is done.
    using AnalysisHook = std::function<void(std::shared_ptr<const FrequencyList>,
                                            std::shared_ptr<const std::vector<double>>, const QByteArray &sha256)>;

    FileRun(Parameters parameters, ChunkSink sink, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
            AnalysisHook analysed = {});

    int underflows() const { return underflowCount; }
    // The input's SHA-256 as the analysis read it: ready when the analysis ends, empty when the run
    // ended without one (stopped before, or the file could not be read). Any thread may wait for it.
    const std::shared_future<QByteArray> &inputHash() const { return hash; }

protected:
    void run() override;

private:
    void analyseAndDraw();

    const QString path;
    const int chunkSize;
    std::unique_ptr<FilePlayback> playback; // released on the worker, where it was used
    const ChunkSink sink;
    AnalysisHook analysed;
    std::atomic<int> underflowCount{0};
    std::promise<QByteArray> hashPromise;
    bool hashSet = false; // worker only
    const std::shared_future<QByteArray> hash{hashPromise.get_future().share()};
};
