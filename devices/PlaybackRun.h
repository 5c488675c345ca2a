#pragma once

#include "runs/SoundWorker.h"

#include <QString>

// A playback run: plays a WAV file from one frame onward on the default output device, as stored,
// until the file ends or the run is stopped. It draws nothing and has no sink.
class PlaybackRun : public SoundWorker {
public:
    struct Parameters {
        QString path;
        qint64 firstFrame = 0;   // frames into the file, 0 to its frame count
        int blockFrames = 16384; // frames handed to the stream at a time
    };

    PlaybackRun(Parameters parameters, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks);

protected:
    void run() override;

private:
    const Parameters params;
};
