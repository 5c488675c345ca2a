#pragma once

#include "sound/ChunkSink.h"
#include "sound/SoundWorker.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A file run: analyses the whole sound file (a WAV file streamed from the file on two threads, any
// other format decoded beside the analysis, see analyseSoundFile), then hands it to its sink chunk
// by chunk, silently or paced by its playback (WAV files only) on the default output device.
class FileRun : public SoundWorker {
public:
    struct Parameters {
        QString path;
        int chunkSize = 16384; // frames
        bool playmusic = false;
    };
    // Called on the worker with the run's frequency entries and levels, once the analysis is done.
    using AnalysisHook =
        std::function<void(std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>>)>;

    FileRun(Parameters parameters, ChunkSink sink, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
            AnalysisHook analysed = {});

    int underflows() const { return underflowCount; }

protected:
    void run() override { dotheplay(params.playmusic); }

private:
    void dotheplay(bool playmusic);

    const Parameters params;
    const ChunkSink sink;
    AnalysisHook analysed;
    std::atomic<int> underflowCount{0};
};
