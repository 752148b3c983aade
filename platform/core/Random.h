// One seedable random generator for the whole game. The draws follow the game's rules:
// real ranges include both bounds, whole-number ranges include both bounds, index ranges
// exclude the upper bound. The mapping from raw bits is our own, so a seed gives the same
// sequence on every compiler and library.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Rng {
  public:
    explicit Rng(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint64_t Next();  // 64 raw bits
    /// Uniform real in [a, b]; either bound may come out.
    float Range(float a, float b);
    /// Uniform whole number in a, a+1, ..., b (both included; order of a and b is free).
    int RangeInclusive(int a, int b);
    /// Uniform index in [0, n); returns 0 when n <= 0.
    int Index(int n);
    /// Uniform real in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Index(static_cast<int>(v.size())))];
    }

  private:
    std::uint64_t s_[4]{};
};

/// Facade over the current engine's generator.
struct Random {
    static float Range(float a, float b);
    static int RangeInclusive(int a, int b);
    static int Index(int n);
    static float Value();
};

}  // namespace platform
