#pragma once

#include "base/Outcome.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

// Leaves new elements of a vector uninitialised: for buffers that are read into at once, which
// would otherwise be zero-filled first.
template <class T> struct UninitialisedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept {}
    template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// A WAV file read whole: its header fields and the data chunk's whole frames exactly as stored
// (one copy of the raw bytes, never widened per sample, so an hour of audio costs its file size).
struct WavData {
    int channels = 0;
    int sampleWidth = 0; // bytes per sample: 1, 2, 3 or 4
    int sampleRate = 0;
    qint64 frames = 0;
    // frames × channels × sampleWidth bytes, interleaved, little-endian
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> bytes;

    // The value the analysis works on: 8-bit the unsigned byte 0..255, 16- and 32-bit the signed
    // value, 24-bit the signed value × 256 (its three bytes as the upper three of an int32).
    double value(qint64 frame, int channel) const;
};

// Reads a WAV file whole (the rules of parseWavHeader decide what is readable; only a regular file
// is opened, see openRegularFile). A failure is a Failure with a one-line reason.
Result<WavData> readWavWhole(const QString &path);
