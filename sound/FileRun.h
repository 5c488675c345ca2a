#pragma once

#include "sound/ChunkSink.h"
#include "sound/FilePlayback.h"
#include "sound/SoundWorker.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A file run: analyses the whole WAV file (streamed from the file on two threads), then hands it
// to its sink chunk by chunk, silently or paced by its playback.
class FileRun : public SoundWorker {
public:
    struct Parameters {
        QString path;
        int chunkSize = 16384;                   // frames
        std::unique_ptr<FilePlayback> playback; // none: a silent run
    };
    // Called on the worker with the run's frequency entries and levels, once the analysis is done.
    using AnalysisHook =
        std::function<void(std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>>)>;

    FileRun(Parameters parameters, ChunkSink sink, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
            AnalysisHook analysed = {});

    int underflows() const { return underflowCount; }

protected:
    void run() override;

private:
    void dotheplay();

    const QString path;
    const int chunkSize;
    std::unique_ptr<FilePlayback> playback; // released on the worker, where it was used
    const ChunkSink sink;
    AnalysisHook analysed;
    std::atomic<int> underflowCount{0};
};
