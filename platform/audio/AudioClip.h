#pragma once
// A clip of PCM sound held in memory: interleaved float samples in [-1, 1].

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kAudioSampleRate = 44100;

/// Interleaved float PCM. `channels` is 1 (mono) or 2 (left, right).
/// A clip is immutable once made; share it as std::shared_ptr<const AudioClip>.
struct AudioClip {
    std::string name;
    int sampleRate = kAudioSampleRate;
    int channels = 1;
    std::vector<float> samples;  // frames() * channels values

    int Frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    double DurationSeconds() const {
        return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
    }
    /// Sample of `channel` at `frame`; a mono clip answers the same for both channels.
    float At(int frame, int channel) const {
        return samples[static_cast<size_t>(frame) * channels + (channels == 1 ? 0 : channel)];
    }
    /// Largest absolute sample value.
    float Peak() const;
    /// Root mean square over all samples.
    float Rms() const;
    /// The samples as signed 16-bit PCM (clamped, rounded), interleaved like `samples`.
    std::vector<int16_t> ToInt16() const;
};

/// Writes the clip as a 16-bit PCM WAV file. Returns false (and leaves no promise
/// about the file) when it cannot be written.
bool WriteWav(const AudioClip& clip, const std::string& path);

}  // namespace platform
