#pragma once

#include "sound/WavHeader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A WAV file opened for frames: header fields, then raw frames in their stored order.
// Used from one thread at a time (playback reads on its worker).
class WavFrameReader {
public:
    WavFrameReader() = default;
    WavFrameReader(const WavFrameReader &) = delete;
    WavFrameReader &operator=(const WavFrameReader &) = delete;

    // Opens the file and reads its header; false (with errorString()) when it is not readable.
    // Only a regular file is opened, without blocking (openRegularFile).
    // Opening again first closes the file open before.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return file.isOpen(); }
    QString errorString() const { return error; }

    int channels() const { return header.channels; }
    int sampleWidth() const { return header.sampleWidth; }
    int sampleRate() const { return header.sampleRate; }
    qint64 frameCount() const { return header.frames; }
    int blockAlign() const { return header.blockAlign(); }
    qint64 position() const { return framesRead; }

    // The next n frames as stored (n × blockAlign() bytes), fewer at the end of the data, none
    // once it is used up, on an error or when the reader is closed.
    QByteArray readFrames(qint64 n);
    // Goes back to the first frame; false when no file is open.
    bool rewind();
    // Goes to frame `frame` (0 to frameCount(); later reads start there); false when no file is open
    // or the frame lies outside the data.
    bool seekFrame(qint64 frame);

private:
    QFile file;
    WavHeader header;
    qint64 framesRead = 0; // frames already read
    QString error;
};
