#include "sound/PulseCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

namespace {
// Frames moved per read; bounds how long a shutdown waits on a blocking call.
constexpr int sliceFrames = 1024;
} // namespace

PulseCapture::~PulseCapture()
{
    finish(true);
}

bool PulseCapture::failed(int paError)
{
    // A source that never was, or was removed (its streams are killed with it).
    gone = paError == PA_ERR_NOENTITY || paError == PA_ERR_KILLED;
    error = QString::fromUtf8(pa_strerror(paError));
    return false;
}

bool PulseCapture::open(const QByteArray &source, int channels, int sampleRate, int framesPerBuffer)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = static_cast<uint32_t>(sampleRate);
    spec.channels = static_cast<uint8_t>(channels);
    bytesPerFrame = channels * 2;
    // Fragments of one block: the server hands each block over as soon as it is complete.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(std::min(framesPerBuffer, sliceFrames) * bytesPerFrame);
    int result = 0;
    stream = pa_simple_new(nullptr, "Sonoquill", PA_STREAM_RECORD, source.constData(), "Recording", &spec, nullptr,
                           &attributes, &result);
    return stream || failed(result);
}

bool PulseCapture::read(QByteArray &frames, int count, const std::atomic<bool> &giveUp)
{
    if (!stream)
        return false;
    frames.resize(count * bytesPerFrame);
    for (int done = 0; done < count;) {
        if (giveUp)
            return false;
        const int slice = std::min(sliceFrames, count - done);
        int result = 0;
        if (pa_simple_read(stream, frames.data() + done * bytesPerFrame, static_cast<size_t>(slice * bytesPerFrame),
                           &result) < 0)
            return failed(result);
        done += slice;
    }
    return true;
}

void PulseCapture::finish(bool)
{
    if (!stream)
        return;
    pa_simple_free(stream);
    stream = nullptr;
}
