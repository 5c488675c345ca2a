#pragma once

#include <QColor>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// A video of the picture growing in time with its sound: the file is analysed and drawn with its
// own brush and render list, as a render does it, and frame k (at `fps`) shows the background, the
// border and every record of the chunks that start (chunk index × chunk size / sample rate) before
// k / fps. Frame 0 is background and border only; the last frame shows every chunk, the same
// picture a full paint pass gives at that size and view. The video lasts as long as the sound,
// which is the file's own samples (or, for a compressed file, its decoded samples).
// Each frame paints only the records drawn since the frame before onto one image, and the records
// are let go once painted, so memory stays bounded whatever the file's length (the analysis keeps
// one entry and one level per chunk).
// Used on one thread, which also runs the progress callback; `cancel` may be set from any thread.
class VideoWriter {
public:
    struct Settings {
        int algorithm = 1;       // 1 to 12
        int chunkSize = 16384;   // frames per chunk
        std::optional<std::uint64_t> seed; // none: random, as in the window
        QSize size{1280, 720};   // pixels, each side even
        int fps = 30;            // frames per second, 1 to 240
        int crf = 23;            // constant quality, 0 (best) to 51
        double zoom = 1.0;       // [1, 1000], as the canvas allows
        QPointF center{0, 0};    // pan offset, world units
        QColor background{Qt::white};
    };
    enum class Outcome { Written, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message; // one line when Failed
        QString warning; // one line when damaged packets of the sound were skipped
    };
    // After each frame written: frames done so far and the video's frame count.
    using Progress = std::function<void(qint64 done, qint64 frames)>;

    explicit VideoWriter(Settings settings, Progress progress = {});

    // The largest frame the encoders' highest levels take (H.264 and VP9 level 6.2): 8192x4352
    // pixels in all, 16384 a side. A larger video is refused before anything is allocated.
    static constexpr qint64 maxPixels = 8192LL * 4352;
    static constexpr int maxSide = 16384;

    // Writes the video of the sound file `soundPath` (any format, see analyseSoundFile; a WAV file
    // the window reads keeps its own samples, any other goes in as decoded) to `videoPath` (container by suffix: .mp4,
    // .mkv, .webm) through a temporary file in the same folder, put in place only when complete:
    // a failure or a cancel leaves whatever was at `videoPath` before.
    Result write(const QString &soundPath, const QString &videoPath, const std::atomic<bool> *cancel = nullptr) const;

    // The frame count of a video of `soundFrames` frames of sound at `sampleRate` Hz: enough to
    // cover the sound, at least one.
    static qint64 frameCount(qint64 soundFrames, int sampleRate, int fps);
    // The chunks frame k shows: those whose start, index × chunkSize / sampleRate, lies before k / fps.
    static qint64 chunksBefore(qint64 frame, int chunkSize, int sampleRate, int fps);

private:
    const Settings settings;
    const Progress progress;
};
