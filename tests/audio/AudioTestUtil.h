#pragma once
// Helpers shared by the sound tests: measuring stretches of a clip.

#include <cmath>
#include <string>

#include "platform/audio/AudioClip.h"

namespace platform::testutil {

inline std::string SoundsFolder() {
#ifdef SPINSHOT_RESOURCE_DIR
    return std::string(SPINSHOT_RESOURCE_DIR) + "/Sounds";
#else
    return "resources/Sounds";
#endif
}

// RMS of one channel between two times in seconds.
inline double RmsBetween(const AudioClip& c, double from, double to, int channel = 0) {
    const int a = static_cast<int>(from * c.sampleRate);
    const int b = std::min(c.Frames(), static_cast<int>(to * c.sampleRate));
    double sum = 0.0;
    for (int i = a; i < b; ++i) sum += static_cast<double>(c.At(i, channel)) * c.At(i, channel);
    return b > a ? std::sqrt(sum / (b - a)) : 0.0;
}

// Upward zero crossings of channel 0 between two times: about the frequency times the span.
inline int Crossings(const AudioClip& c, double from, double to) {
    const int a = static_cast<int>(from * c.sampleRate);
    const int b = std::min(c.Frames(), static_cast<int>(to * c.sampleRate));
    int n = 0;
    for (int i = a + 1; i < b; ++i) {
        if (c.At(i - 1, 0) < 0.0f && c.At(i, 0) >= 0.0f) ++n;
    }
    return n;
}

}  // namespace platform::testutil
