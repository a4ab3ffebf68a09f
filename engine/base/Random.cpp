/*
 * Expands one 64-bit seed into four state words, then steps that state once per draw, so equal
 * seeds and equal call orders repeat the same values.
 */
#include "engine/base/Random.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must be 1 to 63, since shifting by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
} // namespace

Random Random::FromTime() {
    static std::atomic<uint64_t> counter{0};
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter separates generators created within the same clock tick.
    return Random(now ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL));
}

void Random::Seed(uint64_t seed) {
    for (uint64_t& word : _s) {
        // SplitMix64 advances seed by reference, so the four words differ. An all-zero state would
        // only ever yield zeros.
        word = SplitMix64(seed);
    }
}

uint64_t Random::NextU64() {
    const uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    const uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

int Random::NextInt(int minIncluded, int maxExcluded) {
    // An empty range consumes no draw.
    if (maxExcluded <= minIncluded) {
        return minIncluded;
    }
    // Widened first because the span of two ints can exceed int. For [-2, 3) the span is 5, and a
    // draw of 12 gives -2 + 2 = 0.
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(maxExcluded) - minIncluded);
    return static_cast<int>(minIncluded + static_cast<int64_t>(NextU64() % span));
}

} // namespace engine
