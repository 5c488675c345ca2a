#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

struct pa_context;
struct pa_mainloop_api;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

// A blocking capture stream of signed 16-bit samples from one named source of the sound server
// (a capture device or an output's monitor), for one recording. The stream stays on that source:
// when the source goes away the stream ends rather than moving to another input. A read waits at
// most about 50 ms between looks at its give-up flag, so a shutdown never waits out a whole block.
// The connection is closed at the latest when the object goes. Used by one thread at a time; the
// server's callbacks run on the stream's own event thread, under its lock.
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
    // Waits (under the loop's lock) until `ready` or the context or stream failed; false on failure.
    template <typename Ready>
    bool waitFor(const Ready &ready);
    bool failedNow();
    static void wakeUpDue(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *capture);

    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *wakeUp = nullptr;
    QByteArray pending; // captured bytes not yet handed out
    bool gone = false;
    QString error;
};
