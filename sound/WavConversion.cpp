/*
 * Copies the frames of any sound file SoundFrames opens into a new WAV file through writeSafely,
 * in blocks of 65536 frames. A header with a data size of 0 goes first; after each block the
 * header is built again for the running byte count, so a file too long for a WAV header fails as
 * soon as it passes the limit. When the frames end, the final header overwrites the placeholder at
 * offset 0. Cancellation is tested before each block, and a failed write with the flag set is
 * reported as Cancelled rather than Failed.
 */
#include "sound/WavConversion.h"

#include "base/SafeFile.h"
#include "sound/SoundSource.h"
#include "sound/WavWriter.h"

#include <QIODevice>

#include <algorithm>

namespace {

// For 16-bit stereo this is 256 KiB per block.
constexpr qint64 blockFrames = 1 << 16;

} // namespace

WavConversion convertToWav(const QString &source, const QString &target, const std::atomic<bool> *cancel,
                           const ConversionProgress &progress)
{
    WavConversion result;
    SoundFrames frames;
    if (!frames.open(source)) {
        result.failure = Failure{QStringLiteral("The file %1 could not be loaded: %2.").arg(source, frames.errorString())};
        return result;
    }
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // Never 0, so a progress callback can divide by it.
    const qint64 expected = std::max<qint64>(frames.expectedFrames(), 1);
    QString failure;
    const bool written = writeSafely(target, [&](QIODevice &device) {
        // The sizes are known only at the end: the header is written again then.
        const std::optional<QByteArray> placeholder =
            canonicalWavHeader(frames.channels(), frames.sampleWidth(), frames.sampleRate(), 0);
        // No header for this format even at size 0 means the source's channels, width or rate
        // cannot be stored.
        if (!placeholder) {
            failure = QStringLiteral("The file %1 cannot be stored as a WAV file.").arg(source);
            return false;
        }
        if (device.write(*placeholder) != placeholder->size())
            return false;
        qint64 dataBytes = 0;
        for (qint64 done = 0;;) {
            if (cancelled())
                return false;
            const QByteArray block = frames.readFrames(blockFrames);
            if (block.isEmpty())
                break;
            if (device.write(block) != block.size())
                return false;
            dataBytes += block.size();
            // Building the header for the new size fails once the data no longer fits a WAV file.
            if (!canonicalWavHeader(frames.channels(), frames.sampleWidth(), frames.sampleRate(), dataBytes)) {
                failure = QStringLiteral("The file %1 is too long for a WAV file.").arg(source);
                return false;
            }
            // Progress counts frames, not bytes.
            done += block.size() / frames.blockAlign();
            if (progress)
                progress(done, expected);
        }
        const QByteArray header =
            *canonicalWavHeader(frames.channels(), frames.sampleWidth(), frames.sampleRate(), dataBytes);
        return device.seek(0) && device.write(header) == header.size();
    });
    if (written) {
        result.outcome = WavConversion::Outcome::Written;
        if (const std::optional<double> damaged = frames.damagedAt())
            result.warning = damageWarning(source, *damaged);
        return result;
    }
    // writeSafely returned false; a cancel flag set by then makes it Cancelled whatever failed.
    if (cancelled()) {
        result.outcome = WavConversion::Outcome::Cancelled;
        return result;
    }
    // An empty message means a write or seek failed, so the target is named instead of the source.
    result.failure = Failure{failure.isEmpty() ? QStringLiteral("The file %1 could not be saved.").arg(target) : failure};
    return result;
}
