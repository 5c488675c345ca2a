/*
 * Runs one playback on the worker: it opens the file and the device, seeks to the first frame,
 * then reads and writes blocks until the file runs out, a write fails or a stop is requested.
 */
#include "devices/PlaybackRun.h"

#include "devices/WavDeviceOutput.h"
#include "sound/FilePlayback.h"

PlaybackRun::PlaybackRun(Parameters parameters, std::shared_ptr<std::atomic<bool>> stop, Hooks hooks)
    : SoundWorker(std::move(stop), std::move(hooks)), params(std::move(parameters))
{
}

void PlaybackRun::run()
{
    WavDeviceOutput playback;
    if (const Result<void> opened = playback.open(params.path); !opened) {
        fail(opened.failure().reason);
        return;
    }
    if (!playback.reader.seekFrame(params.firstFrame)) {
        fail(cannotLoadMessage(params.path));
        return;
    }
    while (!stopRequested()) {
        const QByteArray block = playback.reader.readFrames(params.blockFrames);
        if (block.isEmpty())
            break;
        if (!playback.output.write(block, closing)) {
            // A write cut short by `closing` is a shutdown, so no failure is reported.
            if (!closing)
                fail(cannotPlayMessage(params.path, playback.output.errorText()));
            break;
        }
    }
    // Aborts when closing, dropping queued audio; otherwise queued audio plays out.
    playback.output.finish(closing);
}
