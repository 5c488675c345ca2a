#pragma once

#include "base/Outcome.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>

// Turns a sound file of any format (SoundFrames: WAV files the window reads, and everything
// AudioDecoder decodes) into a canonical PCM WAV file (44-byte header, integer PCM) that the
// window reads: 16-bit for lossy and floating-point sources, a lossless source at its own width
// (24-bit FLAC gives a 24-bit WAV). Written by writeSafely, streamed: whole or not at all, and
// memory does not grow with the file's length. Any thread; `cancel` may be set from any thread.
struct WavConversion {
    enum class Outcome { Written, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    std::optional<Failure> failure; // Failed: one line naming the file and why; else none
    QString warning; // Written: one line when damaged packets were skipped, else empty
};

// Called after each block written: frames done and the frames expected (an estimate for a
// compressed file; done may pass it).
using ConversionProgress = std::function<void(qint64 done, qint64 expected)>;

WavConversion convertToWav(const QString &source, const QString &target, const std::atomic<bool> *cancel = nullptr,
                           const ConversionProgress &progress = {});
