#include "sound/ChunkAnalysis.h"

#include "base/RegularFile.h"
#include "base/Sha256.h"
#include "base/ThreadJob.h"
#include "sound/FftAnalyser.h"
#include "sound/SampleDecoding.h"
#include "sound/WavHeader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>

double getMaxFreq(const std::vector<double> &magnitudes, const std::vector<double> &freq)
{
    if (magnitudes.empty() || freq.empty())
        return 0;
    const size_t bins = std::min(magnitudes.size(), freq.size());
    size_t best = 0;
    for (size_t k = 0; k < bins; ++k) {
        if (magnitudes[k] > magnitudes[best])
            best = k;
    }
    return freq[best];
}

ChunkEntry applyEntryRule(FftAnalyser &analyser, int channels, int n, double samplingfreq, const ChannelFill &fill,
                          Spectrum &spectrum)
{
    ChunkEntry result;
    if (channels < 1 || n < 1)
        return result;
    result.entry.reserve(static_cast<size_t>(channels));
    // After the loop `spectrum` holds the last channel's spectrum, the one the level is taken from.
    for (int c = 0; c < channels; ++c) {
        fill(c, analyser.input(n));
        analyser.transform(n, samplingfreq, spectrum);
        result.entry.push_back(getMaxFreq(spectrum.magnitudes, spectrum.frequencies));
    }

    const double chunkMax = *std::max_element(result.entry.begin(), result.entry.end());
    int maxChannel = 0;
    for (int c = 0; c < channels; ++c) {
        if (result.entry[static_cast<size_t>(c)] == chunkMax)
            maxChannel = c;
    }
    // The channel index is used as a bin index. With more channels than bins (N/2 + 1) it can
    // point past the spectrum; the last bin stands in then.
    const size_t bin = std::min(static_cast<size_t>(maxChannel), spectrum.magnitudes.size() - 1);
    result.level = spectrum.magnitudes[bin];

    if (chunkMax > freqcap)
        result.entry = {0, 0};
    return result;
}

ChunkEntry applyEntryRule(FftAnalyser &analyser, const double *samples, int channels, int n,
                          double samplingfreq)
{
    Spectrum spectrum;
    return applyEntryRule(
        analyser, channels, n, samplingfreq,
        [&](int c, double *out) { std::copy_n(samples + static_cast<std::ptrdiff_t>(c) * n, n, out); }, spectrum);
}

ChunkEntry entryFromInt16(FftAnalyser &analyser, const std::int16_t *interleaved, int channels, int n,
                          double samplingfreq)
{
    Spectrum spectrum;
    return applyEntryRule(
        analyser, channels, n, samplingfreq,
        [&](int c, double *out) {
            for (int i = 0; i < n; ++i)
                out[i] = interleaved[static_cast<std::ptrdiff_t>(i) * channels + c];
        },
        spectrum);
}

namespace {

// Reads exactly `size` bytes at `offset`; false on an error or an early end of file.
bool readAt(int fd, std::uint8_t *out, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= got;
        offset += got;
    }
    return true;
}

// Adds the bytes from `from` up to `to` (the end of the file when negative) to `hash`, in blocks.
bool hashRange(int fd, Sha256 &hash, qint64 from, qint64 to)
{
    constexpr qint64 blockBytes = 1 << 20;
    std::vector<std::uint8_t> block(static_cast<size_t>(to < 0 ? blockBytes : std::min(blockBytes, to - from)));
    while (to < 0 || from < to) {
        const qint64 want = to < 0 ? blockBytes : std::min(blockBytes, to - from);
        const ssize_t got = ::pread(fd, block.data(), static_cast<size_t>(want), static_cast<off_t>(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return to < 0;
        hash.add(block.data(), static_cast<size_t>(got));
        from += got;
    }
    return true;
}

// What the threads of one analysis share. Each chunk's results go to its own slots of the lists,
// which are sized before the threads start and never resized while they run.
struct SharedAnalysis {
    int fd;
    WavHeader header;
    int n;
    qint64 chunks;
    const std::atomic<bool> *abandon;
    FrequencyList &freqlist;
    std::vector<double> &chunkLevels;
    // The file's hash, fed the chunks in file order as they are read; none when not asked for.
    Sha256 *hash;
    std::atomic<qint64> nextChunk{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> abandoned{false};
    // The chunks hashed so far; a thread holding chunk j waits for its turn, j == hashedChunks.
    // Written under hashTurnMutex, read without it too.
    std::atomic<qint64> hashedChunks{0};
    std::mutex hashTurnMutex{};
    std::condition_variable hashTurn{};
};

// Ends every thread's share: sets `flag` (failed or abandoned) and wakes the threads waiting for
// a hashing turn that will never come.
void endShares(SharedAnalysis &shared, std::atomic<bool> &flag)
{
    {
        const std::lock_guard<std::mutex> lock(shared.hashTurnMutex);
        flag = true;
    }
    shared.hashTurn.notify_all();
}

// Adds chunk j to the hash once every chunk before it is in; false when the analysis ended first.
// The chunk is transformed before it is hashed, so its turn has mostly come by then: the other
// thread hashes one chunk in microseconds. A thread therefore yields a while before it sleeps, as
// a wake-up on a busy machine can cost a whole time slice.
bool hashInTurn(SharedAnalysis &shared, qint64 j, const std::uint8_t *bytes, qint64 size)
{
    const auto ended = [&] { return shared.failed.load() || shared.abandoned.load(); };
    for (int spin = 0; spin < 1000 && shared.hashedChunks.load(std::memory_order_acquire) != j && !ended(); ++spin)
        std::this_thread::yield();
    if (shared.hashedChunks.load(std::memory_order_acquire) != j) {
        std::unique_lock<std::mutex> lock(shared.hashTurnMutex);
        shared.hashTurn.wait(lock, [&] { return shared.hashedChunks.load() == j || ended(); });
        if (shared.hashedChunks.load() != j)
            return false;
    }
    // The turn is this thread's alone until it passes it on.
    shared.hash->add(bytes, static_cast<size_t>(size));
    {
        const std::lock_guard<std::mutex> lock(shared.hashTurnMutex);
        shared.hashedChunks.store(j + 1, std::memory_order_release);
    }
    shared.hashTurn.notify_all();
    return true;
}

// One thread's part: takes the next chunk not yet taken until none is left.
void analyseChunks(SharedAnalysis &shared)
{
    const WavHeader &h = shared.header;
    const qint64 chunkBytes = static_cast<qint64>(shared.n) * h.blockAlign();
    // Read into at once: no zero-fill.
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[static_cast<size_t>(chunkBytes)]);
    FftAnalyser analyser;
    Spectrum spectrum;
    const ChannelFill fill = [&](int c, double *out) {
        decodeChannel(raw.get(), h.sampleWidth, h.channels, c, shared.n, out);
    };
    while (!shared.failed.load(std::memory_order_relaxed)) {
        if (shared.abandon && shared.abandon->load(std::memory_order_relaxed)) {
            endShares(shared, shared.abandoned);
            return;
        }
        const qint64 j = shared.nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (j >= shared.chunks)
            return;
        if (!readAt(shared.fd, raw.get(), chunkBytes, h.dataOffset + j * chunkBytes)) {
            endShares(shared, shared.failed);
            return;
        }
        ChunkEntry e = applyEntryRule(analyser, h.channels, shared.n, h.sampleRate, fill, spectrum);
        shared.freqlist[static_cast<size_t>(j)] = std::move(e.entry);
        shared.chunkLevels[static_cast<size_t>(j)] = e.level;
        if (shared.hash && !hashInTurn(shared, j, raw.get(), chunkBytes))
            return;
    }
}

// The same on a thread of its own: memory that runs out fails the analysis, never the program.
void analyseShare(SharedAnalysis &shared)
{
    try {
        analyseChunks(shared);
    } catch (const std::bad_alloc &) {
        endShares(shared, shared.failed);
    }
}

} // namespace

bool sizeChunkLists(FrequencyList &freqlist, std::vector<double> &chunkLevels, qint64 chunks)
{
    try {
        freqlist.resize(static_cast<size_t>(chunks));
        chunkLevels.resize(static_cast<size_t>(chunks));
    } catch (const std::bad_alloc &) {
        freqlist.clear();
        chunkLevels.clear();
        return false;
    }
    return true;
}

AnalysisOutcome analyseFile(const QString &path, int n, FrequencyList &freqlist, std::vector<double> &chunkLevels,
                            const std::atomic<bool> *abandon, int threads, QByteArray *sha256)
{
    freqlist.clear();
    chunkLevels.clear();
    if (sha256)
        sha256->clear();
    QFile file;
    if (!openRegularFile(file, path))
        return AnalysisOutcome::Unreadable;
    const Result<WavHeader> header = parseWavHeader(file);
    if (!header)
        return AnalysisOutcome::Unreadable;
    std::optional<Sha256> hash;
    if (sha256) {
        hash.emplace();
        if (!hashRange(file.handle(), *hash, 0, header->dataOffset))
            return AnalysisOutcome::Unreadable;
    }
    // The frame count is what the file really holds, so a header alone sizes nothing here.
    const qint64 chunks = n < 1 ? 0 : header->frames / n;
    if (!sizeChunkLists(freqlist, chunkLevels, chunks))
        return AnalysisOutcome::Unreadable;
    SharedAnalysis shared{file.handle(), *header, n, chunks, abandon, freqlist, chunkLevels, hash ? &*hash : nullptr};
    const int count = static_cast<int>(std::min<qint64>(std::max(threads, 1), chunks));
    {
        // Fewer helpers than asked for give the same lists.
        const std::vector<ThreadJob> helpers =
            startThreadJobs(count - 1, [&shared](int, const std::atomic<bool> &) { analyseShare(shared); });
        if (chunks > 0)
            analyseShare(shared);
    } // the helpers are joined here
    // The rest of the file after the whole chunks completes the hash.
    if (hash && !shared.failed && !shared.abandoned &&
        !hashRange(file.handle(), *hash, header->dataOffset + chunks * n * header->blockAlign(), -1))
        shared.failed = true;
    if (shared.failed || shared.abandoned) {
        freqlist.clear();
        chunkLevels.clear();
        return shared.failed ? AnalysisOutcome::Unreadable : AnalysisOutcome::Abandoned;
    }
    if (hash)
        *sha256 = hash->hexDigest();
    return AnalysisOutcome::Done;
}
