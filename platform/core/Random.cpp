/*
 * Turns a 64-bit seed into a repeatable stream of raw words and maps those onto real and
 * whole-number ranges. Seed fills the four-word state, Next advances it, and the range methods
 * draw from Next. The static Random calls forward to the current engine's generator, so their
 * callers share one sequence and an extra draw shifts later results.
 */
#include "platform/core/Random.h"

#include <cstdint>
#include <utility>

#include "platform/core/Engine.h"

namespace platform {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Rng::Seed(std::uint64_t seed) {
    // SplitMix advances the local seed each time, so the four words differ and the state cannot be
    // all zero, from which Next would return only zeros.
    for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256** by Blackman and Vigna (public domain algorithm).
std::uint64_t Rng::Next() {
    std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

float Rng::Range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps reach both ends exactly.
    double u = static_cast<double>(Next() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

int Rng::RangeInclusive(int a, int b) {
    if (a > b) std::swap(a, b);
    // Widened to 64 bits because the full int range spans 2^32 values, too many for int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    // For 1 to 6 the span is 6, and the top four raw values are redrawn.
    do r = Next();
    while (r >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

int Rng::Index(int n) { return n <= 0 ? 0 : RangeInclusive(0, n - 1); }

float Random::Range(float a, float b) { return Engine::Current().random().Range(a, b); }
int Random::RangeInclusive(int a, int b) { return Engine::Current().random().RangeInclusive(a, b); }
int Random::Index(int n) { return Engine::Current().random().Index(n); }
float Random::Value() { return Engine::Current().random().Value(); }

}  // namespace platform
