#pragma once

#include "base/Outcome.h"
#include "model/PictureView.h"
#include "runs/RunSettings.h"

#include <QByteArray>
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
// The frames are painted incrementally (see GrowingPicture), so memory stays bounded whatever the
// file's length.
// Threads: write() paints and converts frame k+1 on a thread of its own while the calling thread
// encodes frame k with its sound; three converted frames at most exist at a time. The calling
// thread also runs the progress callback; `cancel` may be set from any thread. write() stops and
// joins the painting thread before it returns, whatever the outcome.
class VideoWriter {
public:
    struct Settings {
        RunSettings run; // the sound file and how it is drawn; without a seed one is drawn, as in the window
        PictureView view{QSize(1280, 720)}; // each side even; transparent is not used
        int fps = 30;            // frames per second, 1 to 240
        int crf = 23;            // constant quality, 0 (best) to 51
        QByteArray comment;      // the container's comment tag (a recipe); empty: none
    };
    enum class Outcome { Written, Cancelled, Failed };
    struct WriteResult {
        Outcome outcome = Outcome::Failed;
        std::optional<Failure> failure; // Failed: why, in one line; else none
        QString warning; // one line when damaged packets of the sound were skipped
    };
    // After each frame written: frames done so far and the video's frame count.
    using Progress = std::function<void(qint64 done, qint64 frames)>;

    explicit VideoWriter(Settings settings, Progress progress = {});

    // The largest frame the encoders' highest levels take (H.264 and VP9 level 6.2): 8192x4352
    // pixels in all, 16384 a side. A larger video is refused before anything is allocated.
    static constexpr qint64 maxPixels = 8192LL * 4352;
    static constexpr int maxSide = 16384;

    // Writes the video of the sound file the run settings name (any format, see analyseSoundFile; a WAV file
    // the window reads keeps its own samples, any other goes in as decoded) to `videoPath` (container by suffix: .mp4,
    // .mkv, .webm) through a temporary file in the same folder, put in place only when complete:
    // a failure or a cancel leaves whatever was at `videoPath` before.
    WriteResult write(const QString &videoPath, const std::atomic<bool> *cancel = nullptr) const;

    // The frame count of a video of `soundFrames` frames of sound at `sampleRate` Hz: enough to
    // cover the sound, at least one.
    static qint64 frameCount(qint64 soundFrames, int sampleRate, int fps);
    // The chunks frame k shows: those whose start, index × chunkSize / sampleRate, lies before k / fps.
    static qint64 chunksBefore(qint64 frame, int chunkSize, int sampleRate, int fps);

private:
    const Settings settings;
    const Progress progress;
};
