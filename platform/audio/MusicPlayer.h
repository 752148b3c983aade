// Background music: one looping track at a time, synthesised from the recipes in
// resources/Music like the sound effects (at once with LoadFolder, or queued with QueueFolder
// and made a track at a time by SynthesizeNext, the track asked for first; a track asked for
// before it is made starts when it is). Each frame the game names the track its scene wants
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
    /// Reads and checks every recipe of `folder`; the tracks are made by SynthesizeNext.
    int QueueFolder(const std::string& folder, std::vector<std::string>& errors);
    /// Makes one queued track, the one last asked for first when it is queued; false when
    /// none was left. With wantedOnly, only the track asked for.
    bool SynthesizeNext(bool wantedOnly = false);
    /// Plays `track` ("" or an unknown name: silence) at `volume` (0 to 1) on `device`.
    void Update(AudioDevice& device, const std::string& track, float volume);
    const std::string& Current() const { return current_; }
    const SoundBank& Tracks() const { return tracks_; }

    /// The track of a scene: the menu's in "Lobby", the battle's in every match scene.
    static std::string TrackForScene(const std::string& scene);

  private:
    SoundBank tracks_;
    std::string current_;
    bool waiting_ = false;  // current_ is queued and plays once it is made
    VoiceHandle voice_;
    float volume_ = -1;
};

}  // namespace platform
