// libFuzzer target: any bytes as a WAV file through the header parser and the streamed file
// analysis at small chunk sizes, on one thread and on two. Besides the sanitizers' findings (and
// libFuzzer's memory limit) it traps when the analysis disagrees with the header, gives an entry
// or a level it could not have, or differs between one thread and two.

#include "fuzz/FuzzInput.h"
#include "sound/ChunkAnalysis.h"
#include "sound/WavHeader.h"


#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    QTemporaryFile file;
    if (!writeFuzzInput(file, bytes, size))
        return 0;
    const Result<WavHeader> header = parseWavHeader(file);
    const QString path = file.fileName();

    for (int n : {1, 16}) {
        FrequencyList entries;
        std::vector<double> levels;
        const AnalysisOutcome outcome = analyseFile(path, n, entries, levels, nullptr, 1);
        if ((outcome == AnalysisOutcome::Done) != static_cast<bool>(header))
            __builtin_trap();
        if (!header)
            continue;
        if (static_cast<qint64>(entries.size()) != header->frames / n || levels.size() != entries.size())
            __builtin_trap();
        for (size_t j = 0; j < entries.size(); ++j) {
            const FreqEntry &e = entries[j];
            const bool capped = e.size() == 2 && e[0] == 0 && e[1] == 0;
            if (!capped && static_cast<int>(e.size()) != header->channels)
                __builtin_trap();
            for (double peak : e) {
                if (!(peak >= 0 && peak <= freqcap))
                    __builtin_trap();
            }
            if (!(levels[j] >= 0) || !std::isfinite(levels[j]))
                __builtin_trap();
        }

        FrequencyList shared;
        std::vector<double> sharedLevels;
        if (analyseFile(path, n, shared, sharedLevels, nullptr, 2) != outcome || !sameBits(sharedLevels, levels) ||
            shared.size() != entries.size())
            __builtin_trap();
        for (size_t j = 0; j < entries.size(); ++j) {
            if (!sameBits(shared[j], entries[j]))
                __builtin_trap();
        }
    }
    return 0;
}
