#include "brush/RandomSource.h"

RandomSource::RandomSource() : engine(drawSeed()) {}

std::uint64_t RandomSource::drawSeed()
{
    std::random_device entropy;
    // random_device gives 32 bits a call.
    return (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
}

void RandomSource::seed(std::uint64_t value)
{
    engine.seed(value);
}

double RandomSource::uniformReal()
{
    // The top 53 bits scaled by 2^-53: exactly uniform on the doubles of [0, 1), and never 1
    // (std::generate_canonical may round up to 1 in libstdc++).
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

int RandomSource::uniformIndex(int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(engine);
}
