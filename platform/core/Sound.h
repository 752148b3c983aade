// Sound as game code sees it: an AudioSource component plays named clips; the runner connects
// the hooks of Sound to the mixer (headless runs leave them silent). Clip names are the sound
// recipes of resources/Sounds ("Shot", "PlanetExplosion", ...).
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"

namespace platform {

template <class T>
class Fields;

struct Sound {
    /// Plays a clip once (name, volume 0-1, stereo pan -1..1). Unset: silent.
    static inline std::function<void(const std::string&, float, float)> play;
    /// Pauses or resumes all sound.
    static inline std::function<void(bool)> pause;
    /// Vibrates the device; on desktop the window shakes the view.
    static inline std::function<void()> vibrate;
    static inline float masterVolume = 1.0f;

    static void Play(const std::string& clip, float volume = 1.0f, float pan = 0.0f) {
        if (play && !clip.empty()) play(clip, volume * masterVolume, pan);
    }
    static void Pause(bool paused) {
        if (pause) pause(paused);
    }
    static void Vibrate() {
        if (vibrate) vibrate();
    }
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
    void PlayOneShot(const std::string& name, float volumeScale = 1.0f) {
        Sound::Play(name, volume * volumeScale);
    }
};

}  // namespace platform
