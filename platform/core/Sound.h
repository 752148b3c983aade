// Sound as game code sees it: an AudioSource component plays named clips; each engine sends
// them to its SoundOutput, which the window installs (headless runs and tests leave it
// silent). Clip names are the sound recipes of resources/Sounds ("Shot", "PlanetExplosion", ...).
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace platform {

class Engine;
template <class T>
class Fields;

/// Where one engine's sounds go. Its own answers: silence.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    /// Plays a clip once (name, volume 0-1, stereo pan -1..1).
    virtual void Play(const std::string& clip, float volume, float pan) {}
    /// Pauses or resumes all sound.
    virtual void Pause(bool paused) {}
    /// Vibrates the device; on desktop the window shakes the view.
    virtual void Vibrate() {}
};

/// Engine e's sound output.
struct Sound {
    static void Play(Engine& e, const std::string& clip, float volume = 1.0f, float pan = 0.0f);
    static void Pause(Engine& e, bool paused);
    static void Vibrate(Engine& e);
};

/// A sound source on an object.
class AudioSource : public Component {
  public:
    std::string clip;
    float volume = 1.0f;
    bool playOnAwake = false;
    static void Reflect(Fields<AudioSource>& f);

    void Awake() override {
        if (playOnAwake) Play();
    }
    /// Plays this source's clip once.
    void Play() { PlayOneShot(clip, 1.0f); }
    /// Plays any clip once on this source.
    void PlayOneShot(const std::string& name, float volumeScale = 1.0f);
};

}  // namespace platform
