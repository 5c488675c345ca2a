#pragma once

#include <cstdint>

// Stored little-endian PCM samples turned into the values the analysis works on, unscaled and
// uncentred: 8-bit the unsigned byte 0..255, 16- and 32-bit the signed value, 24-bit the signed
// value × 256 (its three bytes as the upper three of an int32). Widths are 1, 2, 3 or 4 bytes.

double decodeSample(const std::uint8_t *sample, int width);

// Channel `channel` of `count` interleaved frames (each `channels` samples of `width` bytes)
// starting at `frames`: out[i] = the value of frame i's sample of that channel.
void decodeChannel(const std::uint8_t *frames, int width, int channels, int channel, int count, double *out);
