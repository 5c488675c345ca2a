#pragma once

#include <QByteArray>
#include <QString>

// Writes a canonical 44-byte-header PCM WAV file of 16-bit samples. `frames` holds the
// interleaved samples in the machine's byte order (as an audio input stream delivers them);
// they are stored little-endian. The file is written to a temporary file beside `path` and
// renamed over it only when complete, so a failure never leaves a half-written file where a
// good one stood. Returns false on any failure (bad arguments, a folder that cannot be
// written, a full disk).
bool writeWav16(const QString &path, int channels, int sampleRate, const QByteArray &frames);
