#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The 44-byte header of a canonical PCM WAV file: `channels` channels of `sampleWidth` bytes
// (1 to 4) at `sampleRate` Hz, then `dataSize` bytes of frames. Nothing when those do not fit the
// format's fields (a data chunk of 4 GiB or more, say).
std::optional<QByteArray> canonicalWavHeader(int channels, int sampleWidth, int sampleRate, qint64 dataSize);

// Writes a canonical 44-byte-header PCM WAV file of 16-bit samples. `frames` holds the
// interleaved samples in the machine's byte order (as an audio input stream delivers them);
// they are stored little-endian. Written by writeSafely: whole or not at all, the file at `path`
// untouched by a failure. Returns false on any failure (bad arguments, a folder that cannot be
// written, a full disk, any byte that did not reach the file).
bool writeWav16(const QString &path, int channels, int sampleRate, const QByteArray &frames);
