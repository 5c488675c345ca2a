#pragma once

#include "sound/ChunkSink.h"
#include "sound/SoundWorker.h"

#include <QByteArray>

#include <functional>
#include <memory>

// A recording: reads blocks of 16-bit stereo audio at 44100 Hz from the default input device until
// stopped, hands each block's entry to its sink at once (unless the entry is 0, 0) and keeps every block.
class RecordingRun : public SoundWorker {
public:
    static constexpr int channels = 2;
    static constexpr int rate = 44100;

    struct Parameters {
        int chunkSize = 16384; // frames
    };
    // Called on the worker at its end with all captured blocks joined, and the run's frequency entries.
    using RecordedHook = std::function<void(const QByteArray &recording, std::shared_ptr<const FrequencyList>)>;

    RecordingRun(Parameters parameters, ChunkSink sink, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
                 RecordedHook recorded);

    int overflows() const { return overflowCount; }

protected:
    void run() override { dotherecord(); }

private:
    void dotherecord();

    const Parameters params;
    const ChunkSink sink;
    RecordedHook recorded;
    std::atomic<int> overflowCount{0};
};
