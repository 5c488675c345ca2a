#include "output/VideoWriter.h"

#include "base/SafeFile.h"
#include "base/ThreadJob.h"
#include "brush/AlgorithmCatalogue.h"
#include "output/FrameHandoff.h"
#include "output/GrowingPicture.h"
#include "output/VideoEncoder.h"
#include "output/YuvFrame.h"
#include "sound/SoundSource.h"

#include <QIODevice>
#include <QScopeGuard>

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

namespace {

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The painting thread: paints every frame of `picture` in order and converts each into an empty
// slot of `handoff`. Stopping before the last frame (a cancel, a failure, the encoder's close), it
// closes the handoff, so the encoder stops too. Nothing, or the one-line reason it failed.
QString paintFrames(GrowingPicture &picture, FrameHandoff &handoff, const std::atomic<bool> *cancel,
                    const QString &noMemory)
{
    QString failure;
    try {
        for (qint64 k = 0; k < picture.frameCount(); ++k) {
            YuvFrame *slot = cancelled(cancel) ? nullptr : handoff.takeEmpty();
            if (!slot)
                break;
            if (!slot->convertFrom(picture.paintFrame(k))) {
                failure = noMemory;
                break;
            }
            handoff.submit(slot);
            if (k + 1 == picture.frameCount())
                return {};
        }
    } catch (const std::bad_alloc &) {
        failure = noMemory;
    }
    handoff.close();
    return failure;
}

} // namespace

VideoWriter::VideoWriter(Settings videoSettings, Progress onProgress)
    : settings(std::move(videoSettings)), progress(std::move(onProgress))
{
}

qint64 VideoWriter::frameCount(qint64 soundFrames, int sampleRate, int fps)
{
    return std::max<qint64>(1, (soundFrames * fps + sampleRate - 1) / sampleRate);
}

qint64 VideoWriter::chunksBefore(qint64 frame, int chunkSize, int sampleRate, int fps)
{
    // index × chunkSize / sampleRate < frame / fps, in whole numbers.
    const qint64 step = static_cast<qint64>(chunkSize) * fps;
    return (frame * sampleRate + step - 1) / step;
}

VideoWriter::WriteResult VideoWriter::write(const QString &videoPath, const std::atomic<bool> *cancel) const
{
    const QString &soundPath = settings.run.input;
    const auto failed = [](const QString &reason) { return WriteResult{Outcome::Failed, Failure{reason}, {}}; };
    const QString cannotLoad = QStringLiteral("The file %1 could not be loaded.").arg(soundPath);
    const auto cannotLoadBecause = [&](const QString &why) {
        return QStringLiteral("The file %1 could not be loaded: %2.").arg(soundPath, why);
    };
    const QString cannotSave = QStringLiteral("The file %1 could not be saved.").arg(videoPath);

    const std::optional<VideoEncoder::Container> container = VideoEncoder::containerForPath(videoPath);
    if (!container)
        return failed(QStringLiteral("The video %1 needs the suffix .mp4, .mkv or .webm.").arg(videoPath));
    if (!algorithmByNumber(settings.run.algorithm))
        return failed(QStringLiteral("There is no algorithm %1.").arg(settings.run.algorithm));
    if (settings.fps < 1 || settings.fps > 240 || settings.crf < 0 || settings.crf > 51 || settings.run.chunkSize < 1)
        return failed(QStringLiteral("A video needs 1 to 240 frames per second, a quality from 0 to 51 and chunks "
                                     "of at least one frame."));
    const QSize size = settings.view.size;
    if (size.width() < 2 || size.height() < 2 || size.width() % 2 || size.height() % 2)
        return failed(QStringLiteral("A video of %1x%2 pixels cannot be made: each side must be even.")
                          .arg(size.width())
                          .arg(size.height()));

    if (static_cast<qint64>(size.width()) * size.height() > maxPixels || size.width() > maxSide ||
        size.height() > maxSide)
        return failed(QStringLiteral("A video of %1x%2 pixels is larger than the encoders take: at most %3 "
                                     "megapixels (8192x4352), %4 pixels a side.")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(maxPixels / 1e6, 0, 'f', 1)
                          .arg(maxSide));

    SoundFrames reader;
    if (!reader.open(soundPath))
        return failed(cannotLoadBecause(reader.errorString()));
    const int rate = reader.sampleRate();
    GrowingPicture picture(settings, rate);
    const SoundAnalysis analysis = picture.analyse(soundPath, cancel);
    switch (analysis.outcome) {
    case AnalysisOutcome::Done: break;
    case AnalysisOutcome::Abandoned: return WriteResult{Outcome::Cancelled, std::nullopt, {}};
    case AnalysisOutcome::Unreadable:
        // The file opened above, so the analysis knows why it stopped (memory, a decoder's error).
        return failed(analysis.reason.isEmpty() ? cannotLoad : cannotLoadBecause(analysis.reason));
    }
    const QString warning = analysis.damagedAt ? damageWarning(soundPath, *analysis.damagedAt) : QString();

    const QString noMemory = QStringLiteral("There is not enough memory to encode a video of %1x%2 pixels.")
                                 .arg(size.width())
                                 .arg(size.height());
    if (!picture.allocate())
        return failed(noMemory);
    // One slot being painted, one waiting, one being encoded.
    FrameHandoff handoff(size, 3);
    if (!handoff.allocated())
        return failed(noMemory);

    const qint64 soundFrames = analysis.frames;
    const qint64 frames = picture.frameCount();

    QString failure; // set when the reason is more than the file not being written
    QString paintingFailure; // written by the painting thread, read once it has been joined
    const bool written = writeSafely(videoPath, [&](QIODevice &device) {
        VideoEncoder encoder;
        // Whatever fails, a want of memory is what the user needs to hear of.
        const auto noteMemory = qScopeGuard([&] {
            if (encoder.ranOutOfMemory())
                failure = noMemory;
        });
        const VideoEncoder::Sound sound{reader.channels(), reader.sampleWidth(), rate};
        if (const Result<void> opened =
                encoder.open(device, *container, {size, settings.fps, settings.crf, settings.comment}, sound);
            !opened) {
            failure = opened.failure().reason;
            return false;
        }

        // Frame k+1 is painted and converted on a thread of its own while this one encodes frame k.
        std::optional<ThreadJob> painting;
        try {
            painting.emplace([&](const std::atomic<bool> &) {
                paintingFailure = paintFrames(picture, handoff, cancel, noMemory);
            });
        } catch (const std::system_error &) {
            failure = noMemory; // the system had no room for another thread
            return false;
        }
        // However this ends (done, cancelled, failed, thrown), the painter stops and is joined
        // before the encoder and the file go.
        const auto stopPainting = qScopeGuard([&] {
            handoff.close();
            painting->join();
        });
        qint64 soundFed = 0;
        for (qint64 k = 0; k < frames; ++k) {
            if (cancelled(cancel))
                return false;
            YuvFrame *frame = handoff.takeFilled();
            if (!frame)
                return false; // the painter stopped: cancelled, or failed with its reason
            const bool added = encoder.addFrame(*frame);
            handoff.giveBack(frame);
            if (!added)
                return false;

            // The sound up to the end of this frame's time goes in beside it.
            const bool last = k + 1 == frames;
            const qint64 soundDue = last ? soundFrames : std::min(soundFrames, (k + 1) * rate / settings.fps);
            if (soundDue > soundFed) {
                const QByteArray block = reader.readFrames(soundDue - soundFed);
                if (block.size() != (soundDue - soundFed) * reader.blockAlign()) {
                    failure = cannotLoad;
                    return false;
                }
                if (!encoder.addSound(block.constData(), soundDue - soundFed))
                    return false;
                soundFed = soundDue;
            }
            if (progress)
                progress(k + 1, frames);
        }
        return encoder.finish();
    });

    if (written)
        return WriteResult{Outcome::Written, std::nullopt, warning};
    if (cancelled(cancel))
        return WriteResult{Outcome::Cancelled, std::nullopt, {}};
    if (!paintingFailure.isEmpty())
        return failed(paintingFailure);
    return failed(failure.isEmpty() ? cannotSave : failure);
}
