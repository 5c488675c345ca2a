#pragma once

#include "base/Outcome.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class QIODevice;

// The fields of a readable WAV file's header and where its sample data lies.
struct WavHeader {
    int channels = 0;
    int sampleWidth = 0;  // bytes per sample: 1, 2, 3 or 4
    int sampleRate = 0;   // Hz, never 0
    qint64 dataOffset = 0; // byte offset of the first frame in the file
    qint64 frames = 0;     // whole frames the file really holds

    int blockAlign() const { return channels * sampleWidth; }
    qint64 dataBytes() const { return frames * blockAlign(); }
};

// Parses the header of the WAV file open on `device` (random access, positioned anywhere).
// Accepts little-endian RIFF/WAVE, integer PCM (tag 1), 8/16/24/32 bits, one "fmt " chunk
// before the "data" chunk, other chunks skipped. A data chunk that claims more bytes than the
// file holds is cut down to the whole frames present. A refusal is a Failure with a one-line reason.
Result<WavHeader> parseWavHeader(QIODevice &device);
