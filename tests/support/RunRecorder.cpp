/*
 * Builds hooks that write into this recorder; each captures this, so the recorder must outlive
 * every worker that holds them.
 */
#include "support/RunRecorder.h"

SoundWorker::Hooks RunRecorder::hooks()
{
    SoundWorker::Hooks hooks;
    hooks.requestRepaint = [this] { ++repaintCount; };
    hooks.failed = [this](const QString &message) {
        // The mutex guards only the message list; the counter and the flag are atomics and need no
        // lock.
        std::lock_guard<std::mutex> guard(mutex);
        failureMessages << message;
    };
    hooks.finished = [this] { finishedFlag = true; };
    return hooks;
}

QStringList RunRecorder::failures() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return failureMessages;
}
