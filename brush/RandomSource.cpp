#include "brush/RandomSource.h"

RandomSource::RandomSource() : engine(std::random_device{}()) {}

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
