/*
 * Paints a sound file's growing picture onto one image that is never wiped. analyse() fills the
 * per-chunk frequency list and levels and starts the sink, and allocate() makes the image.
 * paintFrame() draws each newly due chunk through the sink into the private render list, paints
 * those records, then clears the list.
 */
#include "output/GrowingPicture.h"

#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "painting/PicturePainter.h"
#include "runs/ChunkDrawing.h"

#include <QPainter>

#include <algorithm>
#include <optional>
#include <vector>

struct GrowingPicture::Brush {
    RenderList rl;
    PaintBrush paintbrush{rl};
    ChunkSink sink;
    std::shared_ptr<FrequencyList> freqlist = std::make_shared<FrequencyList>();
    std::vector<double> levels; // one unnormalised FFT magnitude sum per chunk
    PicturePainter painter;
    // One painter through the whole video, as one pass keeps one painter through its records;
    // begun on the thread that paints the first frame.
    std::optional<QPainter> qp;

    explicit Brush(const PictureView &view)
        : painter(view.size.width(), view.size.height(), view.zoom, view.center)
    {
    }
};

GrowingPicture::GrowingPicture(const VideoWriter::Settings &videoSettings, int sampleRate)
    : settings(videoSettings), rate(sampleRate), brush(std::make_unique<Brush>(videoSettings.view))
{
}

GrowingPicture::~GrowingPicture() = default;

SoundAnalysis GrowingPicture::analyse(const QString &soundPath, const std::atomic<bool> *cancel)
{
    Brush &b = *brush;
    const SoundAnalysis analysis = analyseSoundFile(soundPath, settings.run.chunkSize, *b.freqlist, b.levels, cancel);
    // On failure or cancel the brush is not readied and frames stays 0.
    if (analysis.outcome != AnalysisOutcome::Done)
        return analysis;
    selectAlgorithm(b.paintbrush, settings.run.algorithm);
    b.sink = prepareRun(b.paintbrush, settings.run).sink;
    b.sink.begin(b.freqlist);
    frames = VideoWriter::frameCount(analysis.frames, rate, settings.fps);
    return analysis;
}

bool GrowingPicture::allocate()
{
    canvas = QImage(settings.view.size, QImage::Format_ARGB32_Premultiplied);
    return !canvas.isNull();
}

const QImage &GrowingPicture::paintFrame(qint64 k)
{
    Brush &b = *brush;
    // The painter is begun on the first call, on the thread that paints, and the background is
    // painted only then; later frames add onto it.
    if (!b.qp) {
        b.qp.emplace(&canvas);
        b.painter.paintBackground(*b.qp, settings.view.background);
    }
    const qint64 chunks = static_cast<qint64>(b.freqlist->size());
    const bool last = k + 1 == frames;
    // Chunks due before frame k by the video's timing, capped at the chunks analysed; the last
    // frame takes all of them, so the final image holds the whole picture even if the timing count
    // falls short.
    const qint64 due =
        last ? chunks : std::min(chunks, VideoWriter::chunksBefore(k, settings.run.chunkSize, rate, settings.fps));
    for (; drawn < due; ++drawn)
        b.sink.draw((*b.freqlist)[static_cast<size_t>(drawn)], static_cast<int>(drawn),
                    b.levels[static_cast<size_t>(drawn)]);
    const RenderList::View records = b.rl.view();
    b.painter.paintRecords(*b.qp, records, 0, records.length());
    // Clearing after each frame holds the list to one frame's records, while the painted pixels
    // stay on the canvas.
    b.rl.clear();
    b.painter.paintBorder(*b.qp);
    return canvas;
}
