#pragma once

#include "base/Outcome.h"

#include <QString>

#include <atomic>

// Plays a file run's chunks as they are drawn, so that the drawing keeps pace with the sound. The
// run calls it on its worker only: open before the analysis, play after each chunk drawn, finish
// at the end. The sound devices live behind this (DevicePlayback), out of the core's sight.
class FilePlayback {
public:
    virtual ~FilePlayback() = default;

    // Opens the file for frames and the output for its format; a Failure with the one-line reason
    // when it cannot.
    virtual Result<void> open(const QString &path, int chunkSize) = 0;
    // Plays the next chunk (chunkSize frames), blocking while the output is full. False when the
    // playback cannot go on: `failure` then holds the reason, or stays empty when `closing` gave up.
    virtual bool play(bool lastChunk, const std::atomic<bool> &closing, QString &failure) = 0;
    // Plays out what is queued, or aborts at once; then closes the output and the file.
    virtual void finish(bool abort) = 0;
    // Output underflows during the run.
    virtual int underflows() const = 0;
};

// "The file PATH could not be loaded."
QString cannotLoadMessage(const QString &path);
// "The file PATH could not be played: REASON."
QString cannotPlayMessage(const QString &path, const QString &reason);
