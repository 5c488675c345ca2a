#pragma once

#include "sound/FrequencyEntry.h"

#include <functional>
#include <memory>

// What a run does with its chunks; both are called on the worker, after the worker started before it
// has ended. `begin` comes once, before the first chunk, with the list the entries come from (a
// recording's list grows as it goes); `draw` comes for each chunk in order, with its entry, its chunk
// index and its spectrum level (an unnormalised FFT magnitude). Either may be empty.
struct ChunkSink {
    std::function<void(std::shared_ptr<const FrequencyList> entries)> begin;
    std::function<void(const FreqEntry &entry, int index, double level)> draw;
};
