#pragma once

// Reads a video file back through FFmpeg's demuxers and decoders, as a player would: its streams,
// and, when asked, every picture frame and the first sound channel decoded.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

struct VideoProbe {
    int videoStreams = 0;
    int audioStreams = 0;

    QString videoCodec; // FFmpeg's short name: h264, vp9
    QSize size;
    double fps = 0;     // the stream's average frame rate
    // The colours the stream says it holds, by FFmpeg's names: smpte170m, tv, bt709.
    QString colourMatrix;
    QString colourRange;
    QString colourPrimaries;

    QString audioCodec; // aac, opus
    int sampleRate = 0;
    int channels = 0;

    // Decoded, when asked for: the frames as RGB32 images, and channel 0 of the sound as values in
    // [-1, 1] at sampleRate.
    std::vector<QImage> frames;
    std::vector<double> sound;

    double soundSeconds() const { return sampleRate ? static_cast<double>(sound.size()) / sampleRate : 0; }
};

// The image as a 4:2:0 video stores it and a player shows it: through YUV 4:2:0 and back to RGB32,
// the conversions the writer and probeVideo make. A lossless encoding decodes to exactly this.
QImage throughYuv420(const QImage &image);

// Nothing when the file cannot be opened as a video.
std::optional<VideoProbe> probeVideo(const QString &path, bool decode);
