#pragma once

#include <QByteArray>
#include <QString>

// Writes a canonical 44-byte-header PCM WAV file of 16-bit samples. `frames` holds the
// interleaved samples in the machine's byte order (as an audio input stream delivers them);
// they are stored little-endian. Written by writeSafely: whole or not at all, the file at `path`
// untouched by a failure. Returns false on any failure (bad arguments, a folder that cannot be
// written, a full disk, any byte that did not reach the file).
bool writeWav16(const QString &path, int channels, int sampleRate, const QByteArray &frames);
