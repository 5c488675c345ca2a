#pragma once

#include "brush/BrushState.h"

#include <atomic>
#include <cstdint>
#include <vector>

class FftAnalyser;
struct WavData;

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

// The entry rule for one chunk of `channels` channels of n values each, stored one channel
// after another (channel c at samples[c * n]), at sampling rate samplingfreq.
ChunkEntry applyEntryRule(FftAnalyser &analyser, const double *samples, int channels, int n,
                          double samplingfreq);

// The entry rule for a block of n frames of interleaved 16-bit samples in the machine's byte
// order, as an audio input stream delivers them.
ChunkEntry entryFromInt16(FftAnalyser &analyser, const std::int16_t *interleaved, int channels, int n,
                          double samplingfreq);

// Analyses every whole chunk of n frames from frame 0 (floor(frames / n) of them; the rest take
// no part): freqlist and SpectList are replaced by one entry and one level per chunk. When
// `abandon` is given and becomes true the analysis stops before the next chunk and returns
// false, the lists then holding the chunks done so far. n < 1 gives empty lists.
bool analyseChunks(const WavData &data, int n, FftAnalyser &analyser, FrequencyList &freqlist,
                   std::vector<double> &SpectList, const std::atomic<bool> *abandon = nullptr);
