/*
 * Keeps one looping voice in step with the track and volume passed to Update, over a SoundBank of
 * tracks. Update starts a made track at once and sets waiting_ for a queued one. SynthesizeNext
 * makes that track first, and a later Update starts it.
 */
#include "platform/audio/MusicPlayer.h"

#include <algorithm>

#include "platform/audio/AudioDevice.h"

namespace platform {

int MusicPlayer::LoadFolder(const std::string& folder, std::vector<std::string>& errors) {
    return tracks_.LoadFolder(folder, errors);
}

int MusicPlayer::QueueFolder(const std::string& folder, std::vector<std::string>& errors) {
    return tracks_.QueueFolder(folder, errors);
}

bool MusicPlayer::SynthesizeNext(bool wantedOnly) {
    // With wantedOnly, works only while Update is waiting for a queued track.
    if (wantedOnly && !(waiting_ && tracks_.Has(current_) && !tracks_.Ready(current_))) return false;
    return tracks_.SynthesizeNext(current_);
}

std::string MusicPlayer::TrackForScene(const std::string& scene) {
    if (scene == "Lobby") return "Menu";
    // A prefix test: "Fight2" gives "Battle", "PreFight" does not.
    if (scene.rfind("Fight", 0) == 0) return "Battle";
    return "";
}

void MusicPlayer::Update(AudioDevice& device, const std::string& track, float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (track != current_) {
        device.Stop(voice_);
        voice_ = {};
        current_ = track;
        volume_ = volume;
        waiting_ = tracks_.Has(track) && !tracks_.Ready(track);
        if (!waiting_)
            if (auto clip = tracks_.Get(track)) voice_ = device.PlayLooping(clip, volume);
        return;
    }
    if (waiting_ && tracks_.Ready(current_)) {
        waiting_ = false;
        volume_ = volume;
        voice_ = device.PlayLooping(tracks_.Get(current_), volume);
        return;
    }
    // voice_ may be invalid here (silence, or a track still waiting); SetVolume ignores it.
    if (volume != volume_) {
        volume_ = volume;
        device.SetVolume(voice_, volume);
    }
}

}  // namespace platform
