#pragma once
// SplitMix64: a tiny seeded generator that gives the same numbers on every
// platform, for patterns and particle effects.

#include <cstdint>

namespace platform {

class SplitMix {
  public:
    // The seed is scrambled first so that neighbouring seeds give unrelated streams.
    explicit SplitMix(uint64_t seed) : s_(Mix(seed + 0x2545F4914F6CDD1Dull)) {}
    uint64_t Next() { return Mix(s_ += 0x9E3779B97F4A7C15ull); }
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
    // Uniform in [a, b).
    float Range(float a, float b) { return a + (b - a) * Unit(); }

  private:
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
};

}  // namespace platform
