#pragma once

#include "model/ShapeOrigin.h"
#include "runs/SoundWorker.h"
#include "sound/ChunkSink.h"
#include "sound/RecordingSpool.h"

#include <QByteArray>

#include <functional>
#include <memory>

// A recording: reads blocks of 16-bit stereo audio at 44100 Hz from its input until stopped, hands
// each block's entry to its sink at once (unless the entry is 0, 0) and keeps every block in a
// spool on disk.
class RecordingRun : public SoundWorker {
public:
    static constexpr int channels = 2;
    static constexpr int rate = 44100;

    struct Parameters {
        int chunkSize = 16384; // frames
        // The sound server's source to record (a capture device or an output's monitor); empty:
        // the default input device through PortAudio.
        QByteArray source;
        // Called on the worker when `source` does not exist or went away; must only post work to
        // the GUI thread.
        std::function<void()> sourceGone;
    };
    // Called on the worker at its end with every captured block, in order, and the run's frequency
    // entries; the spool is only read from then on.
    using RecordedHook =
        std::function<void(std::shared_ptr<const RecordingSpool> recording, std::shared_ptr<const FrequencyList>)>;

    RecordingRun(Parameters parameters, ChunkSink sink, std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks,
                 RecordedHook recorded);

    int overflows() const { return overflowCount; }

protected:
    void run() override;

private:
    template <typename Input>
    void record(Input &input);

    const Parameters params;
    const ChunkSink sink;
    RecordedHook recorded;
    std::atomic<int> overflowCount{0};
};

// The source of a recording in chunks of `chunkSize` frames, for the render list's run table.
RunSource recordingRunSource(int chunkSize);
