#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// A blocking PortAudio stream on the default output or input device, for one run. Long blocks are
// moved in slices so that a shutdown never waits out a whole block; the stream is stopped (queued
// output played out) or aborted, and closed, at the latest when the object goes.
class BlockingAudioStream {
public:
    BlockingAudioStream() = default;
    ~BlockingAudioStream();
    BlockingAudioStream(const BlockingAudioStream &) = delete;
    BlockingAudioStream &operator=(const BlockingAudioStream &) = delete;

    // Output in the file's own integer format: 1 byte unsigned, 2, 3 (packed) or 4 bytes signed.
    bool openOutput(int channels, int sampleWidth, int sampleRate);
    // Input of signed 16-bit samples.
    bool openInput(int channels, int sampleRate, int framesPerBuffer);

    // Writes every frame of `frames`; returns false when the stream fails or `giveUp` is set first.
    bool write(const QByteArray &frames, const std::atomic<bool> &giveUp);
    // Fills `frames` with `count` frames; returns false when the stream fails or `giveUp` is set first.
    // An input overflow (audio lost before this read) still delivers the block and counts in `overflows`.
    bool read(QByteArray &frames, int count, const std::atomic<bool> &giveUp);

    // Stops the stream, playing out what is queued, or aborts it at once; then closes it.
    void finish(bool abort);

    QString errorText() const { return error; }
    int underflows() const { return underflowCount; }
    int overflows() const { return overflowCount; }

private:
    bool open(bool output, int channels, unsigned long sampleFormat, int sampleRate, int framesPerBuffer);
    bool failed(int paError);

    void *stream = nullptr;
    int bytesPerFrame = 0;
    int underflowCount = 0;
    int overflowCount = 0;
    QString error;
};
