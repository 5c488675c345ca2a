#include "sound/ChunkAnalysis.h"

#include "sound/FftAnalyser.h"
#include "sound/WavReader.h"

#include <algorithm>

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

ChunkEntry applyEntryRule(FftAnalyser &analyser, const double *samples, int channels, int n,
                          double samplingfreq)
{
    ChunkEntry result;
    if (channels < 1 || n < 1)
        return result;
    result.entry.reserve(static_cast<size_t>(channels));
    // After the loop this holds the last channel's spectrum, the one the level is taken from.
    Spectrum spectrum;
    for (int c = 0; c < channels; ++c) {
        analyser.getSpectrum(samples + static_cast<std::ptrdiff_t>(c) * n, n, samplingfreq, spectrum);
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

ChunkEntry entryFromInt16(FftAnalyser &analyser, const std::int16_t *interleaved, int channels, int n,
                          double samplingfreq)
{
    if (channels < 1 || n < 1)
        return {};
    std::vector<double> samples(static_cast<size_t>(channels) * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(c) * n + i] = interleaved[static_cast<size_t>(i) * channels + c];
    }
    return applyEntryRule(analyser, samples.data(), channels, n, samplingfreq);
}

bool analyseChunks(const WavData &data, int n, FftAnalyser &analyser, FrequencyList &freqlist,
                   std::vector<double> &SpectList, const std::atomic<bool> *abandon)
{
    freqlist.clear();
    SpectList.clear();
    if (n < 1 || data.channels < 1)
        return true;
    const qint64 chunks = data.frames / n;
    freqlist.reserve(static_cast<size_t>(chunks));
    SpectList.reserve(static_cast<size_t>(chunks));
    // One chunk's values at a time: the file stays in its compact stored form.
    std::vector<double> samples(static_cast<size_t>(data.channels) * static_cast<size_t>(n));
    for (qint64 j = 0; j < chunks; ++j) {
        if (abandon && abandon->load(std::memory_order_relaxed))
            return false;
        data.copyChannels(j * n, n, samples.data());
        ChunkEntry e = applyEntryRule(analyser, samples.data(), data.channels, n, data.sampleRate);
        freqlist.push_back(std::move(e.entry));
        SpectList.push_back(e.level);
    }
    return true;
}
