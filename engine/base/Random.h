#pragma once
// Seedable pseudo-random generator (xoshiro256**, seeded through splitmix64). The same seed gives
// the same sequence on every platform and every run.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed) { Seed(seed); }
    // Seeded from the wall clock and a counter, for games without a fixed seed.
    static Random FromTime();

    void Seed(uint64_t seed);
    uint64_t NextU64();
    // Uniform in [0, 1), 53 bits.
    double NextDouble() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform integer in [minIncluded, maxExcluded); minIncluded when the range is empty.
    int NextInt(int minIncluded, int maxExcluded);
    float NextFloat(float minIncluded, float maxIncluded) {
        return minIncluded + (maxIncluded - minIncluded) * static_cast<float>(NextDouble());
    }

private:
    uint64_t _s[4];
};

} // namespace engine
