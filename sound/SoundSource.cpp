/*
 * Analyses or reads any sound file, sending a WAV file the window reads through WavFrameReader and
 * analyseFile and anything else through AudioDecoder. For a decoded file, analyseDecoded starts
 * one decoding thread that fills a fixed pool of ChunkBatch buffers with whole chunks, while
 * analysing threads (the calling thread among them) take ready batches, analyse each chunk and
 * hand the buffer back to the free list. DecodedChunks holds the queues and flags under one mutex
 * and condition variable. Each analysing thread keeps its own list of (chunk index, entry) pairs,
 * and the pairs are put in place by index after the threads end, so which thread analysed a chunk
 * does not matter.
 */
#include "sound/SoundSource.h"

#include "base/RegularFile.h"
#include "base/ThreadJob.h"
#include "sound/FftAnalyser.h"
#include "sound/SampleDecoding.h"
#include "sound/SoundFileCheck.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

namespace {

// One batch's frames is at most this big; more (hundreds of channels at the largest chunk size)
// is refused rather than attempted.
constexpr qint64 maxBatchBytes = qint64(1) << 28;
// Small chunks travel in batches of at least this many frames, so handing them from thread to
// thread costs little beside their analysis.
constexpr int batchFrames = 16384;

// Whole chunks on their way from the decoding thread to an analysing one.
struct ChunkBatch {
    // Set by the decoding thread each time the batch is filled; -1 only before its first use.
    qint64 first = -1; // index of its first chunk
    // Can be fewer than the buffer holds: the last batch ends at the last whole chunk decoded, and
    // any bytes after it are ignored.
    int chunks = 0;
    // Sized once to batch × n × blockAlign bytes and reused for every fill, so memory does not
    // grow with the file.
    std::vector<std::uint8_t> bytes;
};

// What the decoding thread and the analysing threads share; everything but the decoder, which
// only the decoding thread touches, is guarded by `lock`.
struct DecodedChunks {
    AudioDecoder &decoder;
    // Frames per chunk; the threads only run when it is at least 1.
    int n;
    int batch; // chunks a batch holds
    // May be null, which abandoned() treats as never abandoned.
    const std::atomic<bool> *abandon;
    std::mutex lock;
    std::condition_variable changed;
    // Pointers into the buffer vector owned by analyseDecoded; a buffer is either here, in
    // `ready`, or held by exactly one thread.
    std::vector<ChunkBatch *> freeBatches;
    // First in, first out, so batches are taken in the order they were decoded.
    std::deque<ChunkBatch *> ready;
    bool decodingDone = false;
    bool stopped = false; // abandoned, or a thread could not go on
    bool failed = false;

    // A relaxed load is enough: the flag only asks threads to stop and publishes no data.
    bool abandoned() const { return abandon && abandon->load(std::memory_order_relaxed); }

    void stop(bool failure)
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopped = true;
        failed = failed || failure;
        // Wakes every waiting thread so both the decoding wait and the analysing waits see
        // `stopped` and leave.
        changed.notify_all();
    }

    // The decoding thread: whole chunks into free batches, in order, until the sound ends. The
    // frames after the last whole chunk take no part.
    void decode()
    {
        for (qint64 first = 0;;) {
            ChunkBatch *next = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                // Blocks while every buffer is queued or being analysed, which keeps the decoder
                // at most the pool size ahead of the analysis.
                changed.wait(guard, [&] { return stopped || !freeBatches.empty(); });
                if (stopped)
                    break;
                next = freeBatches.back();
                freeBatches.pop_back();
            }
            // For example n = 4096 gives batch = 4 and so 16384 frames wanted.
            const qint64 wanted = static_cast<qint64>(batch) * n;
            const qint64 got = decoder.read(next->bytes.data(), wanted);
            const std::lock_guard<std::mutex> guard(lock);
            next->first = first;
            // Integer division drops a partial chunk: with n = 4096, got = 10000 gives 2 chunks,
            // the 1808 frames after them are dropped, and since got < wanted the loop ends.
            next->chunks = static_cast<int>(got / n);
            first += next->chunks;
            if (next->chunks > 0)
                ready.push_back(next);
            else
                freeBatches.push_back(next);
            changed.notify_all();
            if (abandoned())
                stopped = true;
            // A short read means the sound ended; stopping here also ends the analysing threads,
            // which return as soon as they wake.
            if (got < wanted || stopped)
                break;
        }
        const std::lock_guard<std::mutex> guard(lock);
        // Lets an analysing thread that finds `ready` empty return instead of waiting forever.
        decodingDone = true;
        changed.notify_all();
    }

    // One analysing thread: takes ready batches until none will come; its results go to `out`.
    void analyse(std::vector<std::pair<qint64, ChunkEntry>> &out)
    {
        FftAnalyser analyser;
        Spectrum spectrum;
        const int channels = decoder.channels();
        const int width = decoder.sampleWidth();
        const double rate = decoder.sampleRate();
        // Byte length of one chunk; chunk k of a batch starts k × chunkBytes into its buffer.
        const std::size_t chunkBytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(decoder.blockAlign());
        for (;;) {
            ChunkBatch *taken = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stopped || !ready.empty() || decodingDone; });
                // Once stopped, batches still queued are left unanalysed; the result then reports
                // failure or abandonment, not lists.
                if (stopped || ready.empty())
                    return;
                taken = ready.front();
                ready.pop_front();
            }
            for (int k = 0; k < taken->chunks; ++k) {
                // stop(false) ends the other threads without counting abandonment as a failure.
                if (abandoned()) {
                    stop(false);
                    return;
                }
                const std::uint8_t *frames = taken->bytes.data() + k * chunkBytes;
                // Decodes one channel of this chunk into `values` only when the analysis asks for
                // it.
                const ChannelFill fill = [&](int c, double *values) {
                    decodeChannel(frames, width, channels, c, n, values);
                };
                try {
                    // The chunk's index in the whole sound is the batch's first index plus its
                    // place in the batch.
                    out.emplace_back(taken->first + k, applyEntryRule(analyser, channels, n, rate, fill, spectrum));
                } catch (const std::bad_alloc &) {
                    stop(true);
                    return;
                }
            }
            const std::lock_guard<std::mutex> guard(lock);
            // The buffer goes back to the free list and the decoder is woken, as it may be waiting
            // for one.
            freeBatches.push_back(taken);
            changed.notify_all();
        }
    }
};

SoundAnalysis analyseDecoded(const QString &path, int n, FrequencyList &freqlist, std::vector<double> &chunkLevels,
                             const std::atomic<bool> *abandon, int threads)
{
    SoundAnalysis result;
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        result.reason = decoder.errorString();
        return result;
    }
    // A chunk of n = 1024 frames gives batches of 16 chunks, n = 20000 gives 1; n below 1 is
    // treated as 1.
    const int batch = std::max(1, batchFrames / std::max(n, 1));
    // For example 16 chunks × 1024 frames × 4 bytes (16-bit stereo) = 65536 bytes.
    const qint64 batchBytes = static_cast<qint64>(batch) * std::max(n, 1) * decoder.blockAlign();
    if (batchBytes > maxBatchBytes) {
        result.reason = QStringLiteral("its %1 channels are too many").arg(decoder.channels());
        return result;
    }
    const int analysers = std::max(threads, 1);
    std::vector<ChunkBatch> batches;
    DecodedChunks shared{decoder, n, batch, abandon, {}, {}, {}, {}, false, false, false};
    std::vector<std::vector<std::pair<qint64, ChunkEntry>>> results(static_cast<size_t>(analysers));
    try {
        // With threads = 2 there are 6 buffers, two more than the threads working at once can
        // hold.
        batches.resize(static_cast<size_t>(2 * analysers + 2));
        for (ChunkBatch &each : batches) {
            each.bytes.resize(static_cast<size_t>(batchBytes));
            shared.freeBatches.push_back(&each);
        }
    } catch (const std::bad_alloc &) {
        result.reason = QStringLiteral("not enough memory");
        return result;
    }

    // With n below 1 no thread runs, no chunk is analysed and the lists get zero entries.
    if (n >= 1) {
        ThreadJob decoding;
        try {
            decoding.start([&shared](const std::atomic<bool> &) { shared.decode(); });
        } catch (const std::system_error &) {
            // Analysing threads then return at once, and the result reports not enough memory.
            shared.stop(true); // without the decoding thread there are no chunks
        }
        {
            // Fewer analysing threads give the same lists.
            const std::vector<ThreadJob> analysing =
                startThreadJobs(analysers - 1, [&shared, &results](int index, const std::atomic<bool> &) {
                // Started threads fill results[1] onward; results[0] belongs to the calling
                // thread.
                shared.analyse(results[static_cast<size_t>(index + 1)]);
            });
            shared.analyse(results[0]);
        }
        // The decoder's position and damage are read only after the decoding thread has been
        // joined.
        decoding.join();
    }
    // Counts every decoded frame, including any after the last whole chunk.
    result.frames = decoder.position();
    result.damagedAt = decoder.damagedAt();
    // A stop that is not abandonment came from a thread that could not go on.
    if (shared.failed || (shared.stopped && !shared.abandoned())) {
        result.reason = QStringLiteral("not enough memory");
        return result;
    }
    if (shared.abandoned()) {
        result.outcome = AnalysisOutcome::Abandoned;
        return result;
    }

    // Every index an analysing thread recorded is below this count, as chunk indices are numbered
    // from the decoded frames.
    const qint64 chunks = n < 1 ? 0 : result.frames / n;
    if (!sizeChunkLists(freqlist, chunkLevels, chunks)) {
        result.reason = QStringLiteral("not enough memory");
        return result;
    }
    // Filling by index gives the same lists whichever thread analysed each chunk.
    for (auto &share : results)
        for (auto &[index, entry] : share) {
            freqlist[static_cast<size_t>(index)] = std::move(entry.entry);
            chunkLevels[static_cast<size_t>(index)] = entry.level;
        }
    result.outcome = AnalysisOutcome::Done;
    return result;
}

} // namespace

Result<void> checkSoundFile(const QString &path)
{
    // A file the WAV path accepts needs no decoder; otherwise the decoder's own open decides, and
    // its message becomes the reason.
    if (isReadableSoundFile(path))
        return {};
    AudioDecoder decoder;
    if (!decoder.open(path))
        return Failure{decoder.errorString()};
    return {};
}

SoundAnalysis analyseSoundFile(const QString &path, int n, FrequencyList &freqlist, std::vector<double> &chunkLevels,
                               const std::atomic<bool> *abandon, int threads, QByteArray *sha256)
{
    freqlist.clear();
    chunkLevels.clear();
    WavFrameReader reader;
    if (!reader.open(path)) {
        SoundAnalysis result = analyseDecoded(path, n, freqlist, chunkLevels, abandon, threads);
        // Any other file is hashed in a separate read after the analysis, and only a Done analysis
        // is hashed.
        if (sha256 && result.outcome == AnalysisOutcome::Done) {
            const std::optional<QByteArray> digest = regularFileSha256(path);
            if (!digest) {
                // A file that cannot be hashed leaves no partial lists and counts as unreadable.
                freqlist.clear();
                chunkLevels.clear();
                result.outcome = AnalysisOutcome::Unreadable;
                return result;
            }
            *sha256 = *digest;
        }
        return result;
    }
    SoundAnalysis result;
    // The frame count is taken from the header before closing; analyseFile then reads the file by
    // its path.
    result.frames = reader.frameCount();
    reader.close();
    result.outcome = analyseFile(path, n, freqlist, chunkLevels, abandon, threads, sha256);
    return result;
}

QString damageWarning(const QString &path, double seconds)
{
    return QStringLiteral("The file %1 is damaged at %2: what did not decode was skipped.")
        .arg(path, formatSoundTime(seconds));
}

bool SoundFrames::open(const QString &path)
{
    // The decoder is tried only when the WAV reader refuses the file, and the error text comes
    // only from the decoder.
    wav = reader.open(path);
    if (wav)
        return true;
    if (decoder.open(path))
        return true;
    error = decoder.errorString();
    return false;
}

QByteArray SoundFrames::readFrames(qint64 n)
{
    if (wav)
        return reader.readFrames(n);
    // A block align of 0 would make the frame count below divide by zero.
    if (n <= 0 || decoder.blockAlign() == 0)
        return {};
    QByteArray out;
    try {
        // Capped at INT_MAX bytes, the most a QByteArray holds; a failed allocation is returned as
        // empty, like the end of the sound.
        out.resize(static_cast<int>(std::min<qint64>(n * decoder.blockAlign(), std::numeric_limits<int>::max())));
    } catch (const std::bad_alloc &) {
        return {};
    }
    // Asks for the whole frames that fit the buffer and then cuts it to the frames actually
    // decoded.
    const qint64 got = decoder.read(reinterpret_cast<std::uint8_t *>(out.data()), out.size() / decoder.blockAlign());
    out.truncate(static_cast<int>(got * decoder.blockAlign()));
    return out;
}
