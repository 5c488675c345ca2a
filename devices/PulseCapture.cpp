/*
 * Records from one PulseAudio source through a threaded mainloop. open connects a context and a
 * record stream under the loop's lock, waiting in waitFor until each is ready; read takes the
 * lock, drains the stream into `pending` and waits again until a whole block is there. Every
 * callback only signals the loop, waking the thread waiting in waitFor, and a repeating 50 ms
 * timer signals as well so a waiting read sees its give-up flag. finish tears everything down and
 * is also run by the destructor.
 */
#include "devices/PulseCapture.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

// How often a waiting read wakes to look at its give-up flag.
constexpr pa_usec_t wakeUpInterval = 50 * PA_USEC_PER_MSEC;

void signalLoop(pa_threaded_mainloop *loop)
{
    // The 0 means the signalling thread does not wait for the woken thread to accept.
    pa_threaded_mainloop_signal(loop, 0);
}

void contextChanged(pa_context *, void *loop)
{
    signalLoop(static_cast<pa_threaded_mainloop *>(loop));
}

void streamChanged(pa_stream *, void *loop)
{
    signalLoop(static_cast<pa_threaded_mainloop *>(loop));
}

void streamReadable(pa_stream *, size_t, void *loop)
{
    signalLoop(static_cast<pa_threaded_mainloop *>(loop));
}

} // namespace

void PulseCapture::wakeUpDue(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *capture)
{
    const auto *self = static_cast<const PulseCapture *>(capture);
    // Runs on the loop's thread and re-arms itself 50 ms ahead, so it keeps firing until finish
    // frees it.
    signalLoop(self->loop);
    pa_context_rttime_restart(self->context, event, pa_rtclock_now() + wakeUpInterval);
}

PulseCapture::~PulseCapture()
{
    finish(true);
}

bool PulseCapture::failedNow()
{
    // Without a context the reason reads as a refused connection.
    const int code = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
    // A source that never was, or was removed: with the stream kept on it, the stream ends.
    gone = code == PA_ERR_NOENTITY || code == PA_ERR_KILLED ||
           (stream && pa_stream_get_state(stream) == PA_STREAM_FAILED && code == PA_OK);
    error = gone ? QStringLiteral("the input is no longer there") : QString::fromUtf8(pa_strerror(code));
    // Always false, so callers can return its result directly.
    return false;
}

template <typename Ready>
bool PulseCapture::waitFor(const Ready &ready)
{
    for (;;) {
        // Failure is checked before `ready`, so a dead context or stream ends the wait even when
        // `ready` would never become true.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
            (stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))))
            return failedNow();
        if (ready())
            return true;
        // Releases the loop's lock while sleeping and takes it back before the next check.
        pa_threaded_mainloop_wait(loop);
    }
}

bool PulseCapture::open(const QByteArray &source, int channels, int sampleRate, int framesPerBuffer)
{
    // Two bytes per sample for signed 16-bit.
    const int bytesPerFrame = channels * 2;
    loop = pa_threaded_mainloop_new();
    if (!loop || !(context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Sonoquill"))) {
        error = QStringLiteral("no sound server connection");
        return false;
    }
    pa_context_set_state_callback(context, contextChanged, loop);
    // Everything below runs under the loop's lock, which waitFor needs; the callbacks run under
    // the same lock on the loop's thread.
    pa_threaded_mainloop_lock(loop);
    // NOAUTOSPAWN starts no server when none is running; the chain stops at its first failing
    // step.
    bool ok = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
              pa_threaded_mainloop_start(loop) >= 0 &&
              waitFor([this] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    if (ok) {
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_S16NE;
        sampleFormat.rate = static_cast<uint32_t>(sampleRate);
        sampleFormat.channels = static_cast<uint8_t>(channels);
        // Fragments of at most 1024 frames: the server hands audio over as soon as it is captured.
        pa_buffer_attr attributes{};
        // -1 leaves the maximum buffer length to the server.
        attributes.maxlength = static_cast<uint32_t>(-1);
        // Example: 16384 frames of stereo gives min(16384, 1024) × 4 = 4096 bytes per fragment.
        attributes.fragsize = static_cast<uint32_t>(std::min(framesPerBuffer, 1024) * bytesPerFrame);
        stream = pa_stream_new(context, "Recording", &sampleFormat, nullptr);
        ok = stream != nullptr;
        if (ok) {
            pa_stream_set_state_callback(stream, streamChanged, loop);
            pa_stream_set_read_callback(stream, streamReadable, loop);
            const auto flags =
                static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
            ok = pa_stream_connect_record(stream, source.constData(), &attributes, flags) >= 0 &&
                 waitFor([this] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
        }
        // The timer is armed only once the stream is ready, and its callback receives this object.
        if (ok)
            wakeUp = pa_context_rttime_new(context, pa_rtclock_now() + wakeUpInterval, wakeUpDue, this);
    }
    // A step that failed without setting a message of its own takes the reason from the context.
    if (!ok && error.isEmpty())
        failedNow();
    pa_threaded_mainloop_unlock(loop);
    return ok;
}

bool PulseCapture::read(QByteArray &frames, int count, const std::atomic<bool> &giveUp)
{
    // Nothing to read when open failed or finish already ran.
    if (!stream)
        return false;
    // Example: 16384 frames of stereo is 16384 × 2 × 2 = 65536 bytes.
    const int wanted = count * 2 * pa_stream_get_sample_spec(stream)->channels;
    pa_threaded_mainloop_lock(loop);
    const bool ok = waitFor([&] {
        // A fragment can overshoot `wanted`; the surplus stays in `pending` for the next read.
        while (pending.size() < wanted) {
            const void *data = nullptr;
            size_t length = 0;
            // An empty peek means nothing more is captured yet, so the wait sleeps until the read
            // callback or the timer signals.
            if (pa_stream_peek(stream, &data, &length) < 0 || length == 0)
                break;
            // A hole in the captured audio is silence.
            if (data)
                pending.append(static_cast<const char *>(data), static_cast<int>(length));
            else
                pending.append(static_cast<int>(length), '\0');
            // Each peek that returned data must be followed by a drop before the next peek.
            pa_stream_drop(stream);
        }
        return pending.size() >= wanted || giveUp;
    });
    pa_threaded_mainloop_unlock(loop);
    // A read given up midway keeps its partial bytes in `pending`.
    if (!ok || giveUp)
        return false;
    frames = pending.left(wanted);
    pending.remove(0, wanted);
    return true;
}

void PulseCapture::finish(bool)
{
    if (!loop)
        return;
    pa_threaded_mainloop_lock(loop);
    // The timer goes first, since its callback uses the context; holding the lock keeps callbacks
    // from running during teardown.
    if (wakeUp)
        pa_threaded_mainloop_get_api(loop)->time_free(wakeUp);
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_unlock(loop);
    // The loop thread is stopped only after unlocking, as stop waits for that thread, which needs
    // the lock.
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    // Nulled handles make a second finish, such as the destructor's, return at once.
    wakeUp = nullptr;
    stream = nullptr;
    context = nullptr;
    loop = nullptr;
}
