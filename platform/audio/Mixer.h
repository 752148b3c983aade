#pragma once
// Our software mixer: a fixed table of voices, each playing one clip once with
// a volume and a pan, summed into interleaved stereo float with soft clipping.
// Not thread-safe by itself: AudioDevice guards it against its audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

/// Names one playback. A handle whose voice has ended or was taken over by a
/// newer playback simply answers "not playing"; the default handle is never valid.
struct VoiceHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 = invalid
    bool Valid() const { return generation != 0; }
    friend bool operator==(const VoiceHandle&, const VoiceHandle&) = default;
};

class Mixer {
  public:
    static constexpr int kDefaultVoices = 32;

    /// `voices` >= 1 is the number of clips that can sound at once.
    explicit Mixer(int voices = kDefaultVoices);

    /// Starts `clip` once from its beginning. volume >= 0 (1 = as recorded),
    /// pan in [-1, 1] (values outside are clamped). When every voice is busy the
    /// oldest playback is cut off. A null or empty clip plays nothing and yields
    /// an invalid handle. The mixer keeps the clip alive while it plays. Clips
    /// play frame for frame at the output rate (44100 Hz, as the synthesiser makes them).
    VoiceHandle Play(std::shared_ptr<const AudioClip> clip, float volume = 1.0f, float pan = 0.0f);
    /// Like Play, but the clip starts over from its beginning each time it ends (music), and a
    /// looping voice is never the one cut off for a new clip while a one-shot voice can be.
    VoiceHandle PlayLooping(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
    /// New volume (>= 0) for a playing voice, centred; an ended or unknown voice is ignored.
    void SetVolume(VoiceHandle voice, float volume);

    bool IsPlaying(VoiceHandle voice) const;
    void Stop(VoiceHandle voice);
    void StopAll();

    /// While paused the mixer outputs silence and no voice advances; resuming
    /// continues every voice where it stopped.
    void PauseAll(bool paused);
    bool Paused() const { return paused_; }

    /// Gain on the summed output, >= 0 (clamped).
    void SetMasterVolume(float volume);
    float MasterVolume() const { return master_; }

    int VoiceCount() const { return static_cast<int>(voices_.size()); }
    int ActiveVoices() const;

    /// Overwrites `frames` stereo frames (2 * frames floats, left then right) with
    /// the next stretch of the mix and advances the playing voices.
    void MixInto(float* out, int frames);

    /// The limiter applied to the sum: exact below 0.5 in magnitude, then bends
    /// smoothly toward ±1 and never exceeds it.
    static float SoftClip(float x);

  private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        bool active = false;
        uint32_t generation = 0;
        uint64_t startedAt = 0;  // play order, for choosing which voice to take over
        int position = 0;        // next frame of the clip
        bool loop = false;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
    };

    const Voice* Find(VoiceHandle voice) const;

    std::vector<Voice> voices_;
    uint64_t playCounter_ = 0;
    float master_ = 1.0f;
    bool paused_ = false;
};

}  // namespace platform
