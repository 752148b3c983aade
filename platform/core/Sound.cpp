/*
 * Hands sound calls to the given engine's SoundOutput and drops plays with an empty clip name.
 */
#include "platform/core/Sound.h"

#include "platform/core/Installed.h"

namespace platform {

void Sound::Play(Engine& e, const std::string& clip, float volume, float pan) {
    if (!clip.empty()) Use<SoundOutput>(e).Play(clip, volume, pan);
}

void Sound::Pause(Engine& e, bool paused) { Use<SoundOutput>(e).Pause(paused); }

void Sound::Vibrate(Engine& e) { Use<SoundOutput>(e).Vibrate(); }

void AudioSource::PlayOneShot(const std::string& name, float volumeScale) {
    // Volumes multiply: a source at 0.5 with scale 0.5 plays at 0.25, pan centred.
    Sound::Play(engine(), name, volume * volumeScale);
}

}  // namespace platform
