/*
 * Keeps a fixed table of voices and adds the active ones into a stereo buffer on each MixInto
 * call. Play fills a slot and hands out its index with a generation number; calls that take a
 * handle go through Find, which compares that number, so a handle to a slot since reused no longer
 * matches. An active voice holds a non-null clip with at least one frame, which MixInto relies on.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

// At least one voice exists, so slot 0 is a valid first pick in Play.
Mixer::Mixer(int voices) : voices_(static_cast<size_t>(std::max(1, voices))) {}

VoiceHandle Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, float pan) {
    if (!clip || clip->Frames() == 0) return {};
    // A free voice, or else the one that has played longest.
    size_t pick = 0;
    bool found = false;
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].active) {
            pick = i;
            found = true;
            break;
        }
    }
    if (!found) {
        // The oldest one-shot voice gives way; music only when every voice loops.
        for (size_t i = 1; i < voices_.size(); ++i) {
            const Voice& a = voices_[i];
            const Voice& b = voices_[pick];
            // A one-shot voice gives way before a looping one whatever their ages; between two of
            // a kind the earlier start is taken. With a loop started at 1 and one-shots at 5 and
            // 3, the one started at 3 goes.
            if (a.loop != b.loop ? !a.loop : a.startedAt < b.startedAt) pick = i;
        }
    }
    Voice& v = voices_[pick];
    // Assigning here, on the caller's thread, releases the previous clip outside the mix.
    v.clip = std::move(clip);
    v.active = true;
    // Wraps to 1, since generation 0 marks an invalid handle.
    v.generation = v.generation == UINT32_MAX ? 1 : v.generation + 1;
    v.startedAt = ++playCounter_;
    v.position = 0;
    v.loop = false;
    // Constant-power pan: centre gives both sides 1, hard left gives left sqrt(2).
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
    const float vol = std::max(0.0f, volume);
    // At pan 0.5 the angle is 67.5 degrees, giving about 0.54 left and 1.31 right; the squares
    // still add up to 2, as at the centre.
    v.gainLeft = vol * static_cast<float>(std::cos(angle) * std::numbers::sqrt2);
    v.gainRight = vol * static_cast<float>(std::sin(angle) * std::numbers::sqrt2);
    return {static_cast<uint32_t>(pick), v.generation};
}

VoiceHandle Mixer::PlayLooping(std::shared_ptr<const AudioClip> clip, float volume) {
    VoiceHandle h = Play(std::move(clip), volume, 0.0f);
    // Play clears the loop flag, so it is set afterwards. A null or empty clip gave an invalid
    // handle, which Find turns away.
    if (Find(h)) voices_[h.slot].loop = true;
    return h;
}

void Mixer::SetVolume(VoiceHandle voice, float volume) {
    if (!Find(voice)) return;
    Voice& v = voices_[voice.slot];
    const float vol = std::max(0.0f, volume);
    v.gainLeft = v.gainRight = vol;
}

const Mixer::Voice* Mixer::Find(VoiceHandle voice) const {
    if (!voice.Valid() || voice.slot >= voices_.size()) return nullptr;
    const Voice& v = voices_[voice.slot];
    // An ended voice still matches until its slot is reused, which is why IsPlaying also checks
    // active.
    return v.generation == voice.generation ? &v : nullptr;
}

bool Mixer::IsPlaying(VoiceHandle voice) const {
    const Voice* v = Find(voice);
    return v && v->active;
}

void Mixer::Stop(VoiceHandle voice) {
    if (Find(voice)) {
        Voice& v = voices_[voice.slot];
        v.active = false;
        v.clip.reset();
    }
}

void Mixer::StopAll() {
    for (Voice& v : voices_) {
        v.active = false;
        v.clip.reset();
    }
}

void Mixer::PauseAll(bool paused) { paused_ = paused; }

void Mixer::SetMasterVolume(float volume) { master_ = std::max(0.0f, volume); }

int Mixer::ActiveVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

// The bend starts with slope 1, so there is no corner at 0.5. An input of 1 gives 0.5 + 0.5 *
// tanh(1), about 0.88.
float Mixer::SoftClip(float x) {
    constexpr float kKnee = 0.5f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float bent = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return x < 0.0f ? -bent : bent;
}

void Mixer::MixInto(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    if (paused_) return;
    for (Voice& v : voices_) {
        if (!v.active) continue;
        const AudioClip& c = *v.clip;
        const int total = c.Frames();
        int done = 0;
        // A looping voice wraps to its start as often as the stretch needs.
        while (done < frames && v.active) {
            // Takes what fits both the buffer and the rest of the clip: at position 90 of a
            // looping 100-frame clip, a request for 30 frames mixes 10, wraps, then mixes 20.
            const int n = std::min(frames - done, total - v.position);
            const float* src = c.samples.data() + static_cast<size_t>(v.position) * c.channels;
            float* dst = out + static_cast<size_t>(done) * 2;
            if (c.channels == 1) {
                for (int i = 0; i < n; ++i) {
                    dst[2 * i] += src[i] * v.gainLeft;
                    dst[2 * i + 1] += src[i] * v.gainRight;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    dst[2 * i] += src[2 * i] * v.gainLeft;
                    dst[2 * i + 1] += src[2 * i + 1] * v.gainRight;
                }
            }
            v.position += n;
            done += n;
            // The clip itself is released later on the game's thread (Play, Stop, StopAll),
            // so the audio thread never frees memory.
            if (v.position >= total) {
                if (v.loop && total > 0)
                    v.position = 0;
                else
                    v.active = false;
            }
        }
    }
    // The limiter works on the finished sum after the master gain; limiting voices singly would
    // let their sum pass 1.
    for (int i = 0; i < frames * 2; ++i) out[i] = SoftClip(out[i] * master_);
}

}  // namespace platform
