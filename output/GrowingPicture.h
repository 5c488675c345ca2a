#pragma once

#include "output/VideoWriter.h"
#include "sound/SoundSource.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

// The picture of a sound file growing in time, painted frame by frame as a video shows it: frame k
// (at the settings' fps) holds the background, the border and every record of the chunks that start
// (chunk index × chunk size / sample rate) before k / fps; the last frame holds every chunk, the
// same picture a full paint pass gives at that size and view. The file is analysed and drawn with
// a brush and render list of its own, as a render does it.
// Each frame paints only the records drawn since the frame before onto one image, and the records
// are let go once painted, so memory stays bounded whatever the file's length (the analysis keeps
// one entry and one level per chunk).
// Used on one thread at a time: it may be analysed on one and painted on another it is handed to.
class GrowingPicture {
public:
    // `settings` as VideoWriter checks them; `sampleRate` is the file's, in Hz.
    GrowingPicture(const VideoWriter::Settings &settings, int sampleRate);
    ~GrowingPicture();
    GrowingPicture(const GrowingPicture &) = delete;
    GrowingPicture &operator=(const GrowingPicture &) = delete;

    // Analyses the sound file (see analyseSoundFile; `cancel` is tested before each chunk) and
    // readies the brush. Once, before the first frame.
    SoundAnalysis analyse(const QString &soundPath, const std::atomic<bool> *cancel);
    // The video's frame count, once analysed: enough to cover the sound, at least one.
    qint64 frameCount() const { return frames; }

    // The image the frames are painted onto, ARGB32 premultiplied at the settings' size. False
    // when there is no memory for it. Once, before the first frame.
    bool allocate();
    // Paints frame `k` onto the image and returns it; frames come in order from 0 to
    // frameCount() - 1, one call each. The image is the same one every time: what a call returns
    // holds only until the next.
    const QImage &paintFrame(qint64 k);

private:
    struct Brush;
    const VideoWriter::Settings settings;
    const int rate;               // Hz
    QImage canvas;                // outlives the painter on it, which `brush` holds
    std::unique_ptr<Brush> brush; // render list, brush, analysis and painter
    qint64 frames = 0;
    qint64 drawn = 0;             // chunks drawn so far
};
