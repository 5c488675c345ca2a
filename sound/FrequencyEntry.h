#pragma once

#include <vector>

// One chunk's peak frequencies in Hz, one per channel, or the two values 0, 0 for a capped chunk.
using FreqEntry = std::vector<double>;
// The frequency entries of one run, in chunk order; an entry's position is its chunk index.
using FrequencyList = std::vector<FreqEntry>;
