/*
 * Decodes little-endian integer PCM samples into doubles without rescaling them. 8-bit samples
 * give 0 to 255, 16-bit samples give signed values, 24-bit samples are placed in the top of an
 * int32, and 32-bit samples are read as signed integers. decodeSample decodes one sample.
 * decodeChannel takes one channel from interleaved frames by stepping channels × width bytes.
 */
#include "sound/SampleDecoding.h"

#include <cstddef>

namespace {

template <int Width> double decode(const std::uint8_t *p)
{
    if constexpr (Width == 1) {
        // 8-bit samples are unsigned and keep their offset, so byte 0x80 decodes as 128.
        return p[0];
    } else if constexpr (Width == 2) {
        // For example, the bytes 0xFF 0xFF form 65535, which is reinterpreted as int16 to give -1.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    } else if constexpr (Width == 3) {
        // The three bytes go to the top of an int32, which scales the value by 256.
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                         (static_cast<std::uint32_t>(p[1]) << 16) |
                                         (static_cast<std::uint32_t>(p[2]) << 24));
    } else {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) |
                                         (static_cast<std::uint32_t>(p[3]) << 24));
    }
}

template <int Width> void decodeStrided(const std::uint8_t *src, std::ptrdiff_t stride, int count, double *out)
{
    for (int i = 0; i < count; ++i, src += stride)
        out[i] = decode<Width>(src);
}

} // namespace

double decodeSample(const std::uint8_t *sample, int width)
{
    switch (width) {
    case 1:
        return decode<1>(sample);
    case 2:
        return decode<2>(sample);
    case 3:
        return decode<3>(sample);
    default:
        // Any width other than 1, 2 or 3 is read as 4 bytes.
        return decode<4>(sample);
    }
}

void decodeChannel(const std::uint8_t *frames, int width, int channels, int channel, int count, double *out)
{
    // For stereo 16-bit data the stride is 4 bytes, and channel 1 starts at byte 2 of each frame.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(channels) * width;
    const std::uint8_t *src = frames + static_cast<std::ptrdiff_t>(channel) * width;
    // One loop per width keeps the width switch out of the per-sample path.
    switch (width) {
    case 1:
        decodeStrided<1>(src, stride, count, out);
        break;
    case 2:
        decodeStrided<2>(src, stride, count, out);
        break;
    case 3:
        decodeStrided<3>(src, stride, count, out);
        break;
    default:
        decodeStrided<4>(src, stride, count, out);
        break;
    }
}
