// Background music: one looping track at a time, synthesised at start-up from the recipes in
// resources/Music like the sound effects. Each frame the game names the track its scene wants
// and the music volume; a change of track starts the new loop from its beginning.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"

namespace platform {

class AudioDevice;

class MusicPlayer {
  public:
    /// Loads every recipe of `folder`; unreadable ones are skipped and reported in `errors`.
    int LoadFolder(const std::string& folder, std::vector<std::string>& errors);
    /// Plays `track` ("" or an unknown name: silence) at `volume` (0 to 1) on `device`.
    void Update(AudioDevice& device, const std::string& track, float volume);
    const std::string& Current() const { return current_; }
    const SoundBank& Tracks() const { return tracks_; }

    /// The track of a scene: the menu's in "Lobby", the battle's in every match scene.
    static std::string TrackForScene(const std::string& scene);

  private:
    SoundBank tracks_;
    std::string current_;
    VoiceHandle voice_;
    float volume_ = -1;
};

}  // namespace platform
