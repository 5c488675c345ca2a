/*
 * Wraps a PortAudio blocking stream on the default input or output device. open sets the stream up
 * and starts it, and write and read then move frames in slices of sliceFrames, checking the giveUp
 * flag between slices. Underflows and overflows are counted, not treated as failures. Every other
 * PortAudio error ends the call with its text in error. finish stops or aborts and closes the
 * stream, and the destructor aborts.
 */
#include "devices/BlockingAudioStream.h"

#include <portaudio.h>

#include <algorithm>

namespace {
// Frames moved per PortAudio call; bounds how long a shutdown waits on a blocking call.
constexpr long sliceFrames = 1024;
} // namespace

BlockingAudioStream::~BlockingAudioStream()
{
    finish(true);
}

// Returns false so that callers can write return failed(code).
bool BlockingAudioStream::failed(int paError)
{
    error = QString::fromUtf8(Pa_GetErrorText(paError));
    return false;
}

bool BlockingAudioStream::open(bool output, int channels, unsigned long sampleFormat, int sampleRate,
                               int framesPerBuffer)
{
    const PaDeviceIndex device = output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
    if (device == paNoDevice) {
        error = output ? QStringLiteral("no sound output device") : QStringLiteral("no sound input device");
        return false;
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = channels;
    parameters.sampleFormat = sampleFormat;
    // The high default latency gives the drawing between two writes the most room.
    parameters.suggestedLatency = output ? info->defaultHighOutputLatency : info->defaultHighInputLatency;
    PaStream *opened = nullptr;
    // With no callback the stream runs in blocking mode; only the direction asked for gets
    // parameters.
    const PaError result = Pa_OpenStream(&opened, output ? nullptr : &parameters, output ? &parameters : nullptr,
                                         sampleRate, static_cast<unsigned long>(framesPerBuffer), paNoFlag,
                                         nullptr, nullptr);
    if (result != paNoError)
        return failed(result);
    // The stream is stored before starting, so finish(true) can close it when the start fails.
    stream = opened;
    bytesPerFrame = channels * Pa_GetSampleSize(sampleFormat);
    const PaError started = Pa_StartStream(opened);
    if (started != paNoError) {
        finish(true);
        return failed(started);
    }
    return true;
}

bool BlockingAudioStream::openOutput(int channels, int sampleWidth, int sampleRate)
{
    // Indexed by bytes per sample: width 1 gives unsigned 8-bit and width 2 gives paInt16.
    static constexpr PaSampleFormat formats[] = {paUInt8, paInt16, paInt24, paInt32};
    if (sampleWidth < 1 || sampleWidth > 4) {
        error = QStringLiteral("no output format for %1-byte samples").arg(sampleWidth);
        return false;
    }
    return open(true, channels, formats[sampleWidth - 1], sampleRate, paFramesPerBufferUnspecified);
}

bool BlockingAudioStream::openInput(int channels, int sampleRate, int framesPerBuffer)
{
    return open(false, channels, paInt16, sampleRate, framesPerBuffer);
}

bool BlockingAudioStream::write(const QByteArray &frames, const std::atomic<bool> &giveUp)
{
    if (!stream)
        return false;
    // A trailing partial frame is dropped. For example, 5000 frames go out as four slices of 1024
    // and one of 904.
    const long total = frames.size() / bytesPerFrame;
    for (long done = 0; done < total;) {
        // Giving up returns false without setting error.
        if (giveUp)
            return false;
        const long count = std::min(sliceFrames, total - done);
        const PaError result = Pa_WriteStream(stream, frames.constData() + done * bytesPerFrame,
                                              static_cast<unsigned long>(count));
        if (result == paOutputUnderflowed)
            ++underflowCount;
        else if (result != paNoError)
            return failed(result);
        done += count;
    }
    return true;
}

bool BlockingAudioStream::read(QByteArray &frames, int count, const std::atomic<bool> &giveUp)
{
    if (!stream)
        return false;
    // On give-up or error the buffer keeps the full size, with only the slices read so far filled.
    frames.resize(count * bytesPerFrame);
    for (long done = 0; done < count;) {
        if (giveUp)
            return false;
        const long slice = std::min(sliceFrames, count - done);
        const PaError result =
            Pa_ReadStream(stream, frames.data() + done * bytesPerFrame, static_cast<unsigned long>(slice));
        if (result == paInputOverflowed)
            ++overflowCount;
        else if (result != paNoError)
            return failed(result);
        done += slice;
    }
    return true;
}

void BlockingAudioStream::finish(bool abort)
{
    if (!stream)
        return;
    // Abort drops what is queued; stop lets the queued audio play out first. With no stream,
    // finish does nothing, so a second call is harmless.
    if (abort)
        Pa_AbortStream(stream);
    else
        Pa_StopStream(stream);
    Pa_CloseStream(stream);
    stream = nullptr;
}
