#pragma once

#include "base/Outcome.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QIODevice;
class YuvFrame;

// Encodes picture frames and sound into one video file through FFmpeg's libraries, in memory: the
// container goes straight to a QIODevice (random access, for the muxers that go back to fill in
// sizes), so nothing but the finished file touches the disk. Frames and sound are taken in time
// order, interleaved by the caller; what is held at any time is a few frames' worth.
// Used from one thread at a time.
class VideoEncoder {
public:
    // H.264 + AAC in MP4 or Matroska, VP9 + Opus in WebM.
    enum class Container { Mp4, Matroska, WebM };

    struct Picture {
        QSize size;    // pixels, each side even (4:2:0 chroma halves both)
        int fps = 30;  // frames per second, 1 to 240
        int crf = 23;  // constant quality, 0 (best) to 51
        QByteArray comment; // the container's comment tag; empty: none
    };
    // The sound exactly as the WAV file stores it.
    struct Sound {
        int channels = 2;
        int sampleWidth = 2; // bytes per sample: 1 (unsigned), 2, 3 or 4 (signed)
        int sampleRate = 44100;
    };

    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    // Turns FFmpeg's own messages off for the whole process: failures come back as values, and
    // the libraries' notes on stderr would mix with the program's one-line messages.
    static void silenceLibraryLog();

    // The container a file name's suffix asks for (.mp4, .mkv, .webm in any case), or nothing.
    static std::optional<Container> containerForPath(const QString &path);
    // The comment tag of the video at `path`; nothing when it cannot be opened or has none.
    static std::optional<QByteArray> readComment(const QString &path);

    // Sets up the encoders and writes the container's header to `device` (open for writing, kept
    // open by the caller until after finish()). A Failure with a one-line reason when it cannot; an
    // encoder this machine lacks is named in it.
    Result<void> open(QIODevice &device, Container container, const Picture &picture, const Sound &sound);

    // The next frame, of the picture's size. The encoder may keep a reference to its planes
    // (YuvFrame::convertFrom leaves them alone then). False when encoding or writing failed.
    bool addFrame(YuvFrame &frame);
    // `count` frames of sound as stored (count × channels × sampleWidth bytes, interleaved).
    bool addSound(const char *frames, qint64 count);
    // Flushes the encoders and writes the container's trailer. False when that failed.
    bool finish();
    // Whether a failure so far was the libraries finding no memory (a frame too large for what
    // is free), so the caller can say so rather than that the file could not be written.
    bool ranOutOfMemory() const;

private:
    struct Codecs;
    std::unique_ptr<Codecs> codecs;
};
