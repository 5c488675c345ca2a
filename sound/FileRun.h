#pragma once

#include "brush/BrushState.h"
#include "sound/SoundWorker.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PaintBrush;

// A file run: analyses the whole WAV file (streamed from the file on two threads), then draws it
// chunk by chunk, silently or paced by its playback on the default output device.
class FileRun : public SoundWorker {
public:
    struct Parameters {
        QString path;
        int chunkSize = 16384;
        int algorithm = 1;
        bool playmusic = false;
    };
    // Called on the worker with the run's frequency entries and levels, once the analysis is done.
    using AnalysisHook =
        std::function<void(std::shared_ptr<const FrequencyList>, std::shared_ptr<const std::vector<double>>)>;

    FileRun(Parameters parameters, PaintBrush &brush, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
            AnalysisHook analysed = {});

    int underflows() const { return underflowCount; }

protected:
    void run() override { dotheplay(params.playmusic); }

private:
    void dotheplay(bool playmusic);

    const Parameters params;
    PaintBrush &paintbrush;
    AnalysisHook analysed;
    std::atomic<int> underflowCount{0};
};
