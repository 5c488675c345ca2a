#include "output/GrowingPicture.h"

#include "brush/AlgorithmCatalogue.h"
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

    Brush(const VideoWriter::Settings &settings)
        : sink(drawingWith(paintbrush, settings.algorithm)),
          painter(settings.size.width(), settings.size.height(), settings.zoom, settings.center)
    {
    }
};

GrowingPicture::GrowingPicture(const VideoWriter::Settings &videoSettings, int sampleRate)
    : settings(videoSettings), rate(sampleRate), brush(std::make_unique<Brush>(videoSettings))
{
}

GrowingPicture::~GrowingPicture() = default;

SoundAnalysis GrowingPicture::analyse(const QString &soundPath, const std::atomic<bool> *cancel)
{
    Brush &b = *brush;
    const SoundAnalysis analysis = analyseSoundFile(soundPath, settings.chunkSize, *b.freqlist, b.levels, cancel);
    if (analysis.outcome != AnalysisOutcome::Done)
        return analysis;
    if (const AlgorithmInfo *algorithm = algorithmByNumber(settings.algorithm); algorithm && algorithm->reset)
        (b.paintbrush.*(algorithm->reset))();
    if (settings.seed)
        b.paintbrush.seedRandom(*settings.seed);
    b.sink.begin(b.freqlist);
    frames = VideoWriter::frameCount(analysis.frames, rate, settings.fps);
    return analysis;
}

bool GrowingPicture::allocate()
{
    canvas = QImage(settings.size, QImage::Format_ARGB32_Premultiplied);
    return !canvas.isNull();
}

const QImage &GrowingPicture::paintFrame(qint64 k)
{
    Brush &b = *brush;
    if (!b.qp) {
        b.qp.emplace(&canvas);
        b.painter.paintBackground(*b.qp, settings.background);
    }
    const qint64 chunks = static_cast<qint64>(b.freqlist->size());
    const bool last = k + 1 == frames;
    const qint64 due =
        last ? chunks : std::min(chunks, VideoWriter::chunksBefore(k, settings.chunkSize, rate, settings.fps));
    for (; drawn < due; ++drawn)
        b.sink.draw((*b.freqlist)[static_cast<size_t>(drawn)], static_cast<int>(drawn),
                    b.levels[static_cast<size_t>(drawn)]);
    const RenderList::View records = b.rl.view();
    b.painter.paintRecords(*b.qp, records, 0, records.length());
    b.rl.clear();
    b.painter.paintBorder(*b.qp);
    return canvas;
}
