#pragma once

#include "sound/FrequencyEntry.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class FftAnalyser;
struct Spectrum;

// Highest peak frequency a chunk may have before its entry is replaced by 0, 0.
constexpr double freqcap = 8500.0;

// One chunk's frequency entry (peak per channel, or 0, 0 when capped) and spectrum level.
struct ChunkEntry {
    FreqEntry entry;
    double level = 0;
};

// Frequency of the bin with the largest magnitude; the lowest bin wins ties and bin 0 competes.
// 0 when either array is empty.
double getMaxFreq(const std::vector<double> &magnitudes, const std::vector<double> &freq);

// Writes channel c's n values of the chunk to `out` (n doubles).
using ChannelFill = std::function<void(int c, double *out)>;

// The entry rule for one chunk of `channels` channels of n values each, at sampling rate
// samplingfreq (Hz): channel c's values come from fill(c, ...), written straight into the
// analyser's input. `spectrum` is working storage, left holding the last channel's spectrum.
ChunkEntry applyEntryRule(FftAnalyser &analyser, int channels, int n, double samplingfreq, const ChannelFill &fill,
                          Spectrum &spectrum);

// The same for channels stored one after another (channel c at samples[c * n]).
ChunkEntry applyEntryRule(FftAnalyser &analyser, const double *samples, int channels, int n,
                          double samplingfreq);

// The entry rule for a block of n frames of interleaved 16-bit samples in the machine's byte
// order, as an audio input stream delivers them.
ChunkEntry entryFromInt16(FftAnalyser &analyser, const std::int16_t *interleaved, int channels, int n,
                          double samplingfreq);

// Sizes both lists to `chunks` entries (levels unset: 0.0). False when memory runs out, with both
// lists emptied.
bool sizeChunkLists(FrequencyList &freqlist, std::vector<double> &chunkLevels, qint64 chunks);

enum class AnalysisOutcome {
    Done,       // every whole chunk analysed
    Abandoned,  // `abandon` became true; the lists are empty
    Unreadable, // the file is not a readable WAV file, or could no longer be read; the lists are empty
};

// The file analysis: every whole chunk of n frames from frame 0 (floor(frames / n) of them; the
// rest take no part) of the WAV file at path; freqlist and chunkLevels are replaced by one entry
// and one level per chunk, in chunk order. n < 1 or a file without a whole chunk gives empty lists.
//
// The file is streamed: each thread reads its next chunk with pread into a buffer of its own
// (one chunk's bytes, n × channels × sample width) and transforms it with an FFT plan of its own,
// so memory holds at most `threads` chunks besides the lists, whatever the file's length, and no
// buffer is sized from the header before the file is known to hold a whole chunk. The chunks are
// shared among `threads` threads (at least 1; the calling thread is one of them); every chunk is
// computed alone, so the lists are the same, bit for bit, whatever the thread count.
//
// `abandon` (any thread may set it) is tested before each chunk. Runs on the calling thread,
// which it blocks until the analysis ends.
//
// With `sha256` given, the file's SHA-256 (of every byte, as 64 lowercase hex digits) is computed
// from the same reads, so the file is read once for both: the chunks are added in file order as
// the threads read them, the bytes before the data and after the last whole chunk around them.
// It is set only when the outcome is Done, and emptied otherwise.
AnalysisOutcome analyseFile(const QString &path, int n, FrequencyList &freqlist, std::vector<double> &chunkLevels,
                            const std::atomic<bool> *abandon = nullptr, int threads = 2,
                            QByteArray *sha256 = nullptr);
