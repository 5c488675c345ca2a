#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

struct pa_simple;

// A blocking capture stream of signed 16-bit samples from one named source of the sound server
// (a capture device or an output's monitor), for one recording. Blocks are read in slices so that a
// shutdown never waits out a whole block; the stream is closed at the latest when the object goes.
// Used by one thread at a time.
class PulseCapture {
public:
    PulseCapture() = default;
    ~PulseCapture();
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    bool open(const QByteArray &source, int channels, int sampleRate, int framesPerBuffer);
    // Fills `frames` with `count` frames; returns false when the stream fails or `giveUp` is set first.
    bool read(QByteArray &frames, int count, const std::atomic<bool> &giveUp);
    // Closes the stream; captured audio not yet read is dropped either way.
    void finish(bool abort);

    QString errorText() const { return error; }
    // True when the source does not exist or went away while recording.
    bool sourceGone() const { return gone; }
    // The server keeps its own buffer and reports no overflows.
    int overflows() const { return 0; }

private:
    bool failed(int paError);

    pa_simple *stream = nullptr;
    int bytesPerFrame = 0;
    bool gone = false;
    QString error;
};
