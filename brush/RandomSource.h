#pragma once

#include <cstdint>
#include <random>

// Uniform random numbers for the algorithms that scatter. Seeded from the system's entropy unless a
// seed is given, so the window scatters differently on every start and the renderer can repeat a picture.
class RandomSource {
public:
    RandomSource();
    void seed(std::uint64_t value);
    // A seed drawn from the system's entropy: a run seeded with it scatters at random, yet the
    // seed can be kept to repeat the run.
    static std::uint64_t drawSeed();
    // A real number in [0, 1); never 1.
    double uniformReal();
    // An index in [0, count - 1]; count must be at least 1.
    int uniformIndex(int count);

private:
    std::mt19937_64 engine;
};
