#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The 44-byte header of a canonical PCM WAV file: `channels` channels of `sampleWidth` bytes
// (1 to 4) at `sampleRate` Hz, then `dataSize` bytes of frames. Nothing when those do not fit the
// format's fields (a data chunk of 4 GiB or more, say).
std::optional<QByteArray> canonicalWavHeader(int channels, int sampleWidth, int sampleRate, qint64 dataSize);

#include <functional>

// Writes a canonical 44-byte-header PCM WAV file of 16-bit samples. `frames` holds the
// interleaved samples in the machine's byte order (as an audio input stream delivers them);
// they are stored little-endian. Written by writeSafely: whole or not at all, the file at `path`
// untouched by a failure. Returns false on any failure (bad arguments, a folder that cannot be
// written, a full disk, any byte that did not reach the file).
bool writeWav16(const QString &path, int channels, int sampleRate, const QByteArray &frames);

// Hands a recording's frames, in order, piece by piece to `take`; false when a piece could not be
// produced or `take` refused it.
using FramePieces = std::function<bool(const std::function<bool(const QByteArray &piece)> &take)>;

// The same for `dataSize` bytes of frames that come in pieces (a recording kept on disk), so the
// whole never sits in memory. False as above, and when the pieces hold other than `dataSize` bytes.
bool writeWav16(const QString &path, int channels, int sampleRate, qint64 dataSize, const FramePieces &pieces);
