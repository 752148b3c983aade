#pragma once
// Animation states as data: short keyframe tracks over scale, rotation,
// position offset and opacity, linearly interpolated. Pure logic; the owner
// applies the sampled pose to its object and sprite.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace platform {

struct Keyframe {
    float time = 0.f;  // seconds from the clip's start, ascending within a track
    Float2 value;      // scalar tracks use x
};

struct AnimationPose {
    Float2 scale{1.f, 1.f};  // multiplies the object's scale
    float rotation = 0.f;    // degrees added to the object's rotation
    Float2 offset;           // world units added to the object's position
    float opacity = 1.f;     // multiplies the sprite's alpha
};

struct AnimationClip {
    std::string name;
    bool loop = false;
    float length = 0.f;  // end time in seconds; defaults to the last keyframe
    std::vector<Keyframe> scale;
    std::vector<Keyframe> rotation;
    std::vector<Keyframe> position;
    std::vector<Keyframe> opacity;

    // The pose at time t: a looping clip wraps t into [0, length), a
    // one-shot clip holds its end pose from `length` on. Empty tracks give
    // the identity pose values.
    AnimationPose Sample(float t) const;
    // A one-shot clip has finished at or after `length`; a looping one never.
    bool FinishedAt(float t) const { return !loop && t >= length; }
};

// {"name", "loop", "length", "scale": [[t, s] or [t, [sx, sy]], ...],
//  "rotation": [[t, deg]...], "position": [[t, [x, y]]...], "opacity": [[t, a]...]}.
// Throws DataError naming the field.
AnimationClip ParseAnimationClip(const nlohmann::json& json, std::string_view where);
// {"clips": [clip, ...]} keyed by clip name; duplicate names are an error.
std::map<std::string, AnimationClip> ParseAnimationSet(const nlohmann::json& json, std::string_view where);

// Plays one named state of a set at a time (an animator).
class AnimationPlayer {
  public:
    explicit AnimationPlayer(const std::map<std::string, AnimationClip>* clips = nullptr) : clips_(clips) {}
    void SetClips(const std::map<std::string, AnimationClip>* clips) { clips_ = clips; }
    // Starts the named state from its beginning; false (and nothing changes) if unknown.
    bool Play(const std::string& name);
    void Stop() { current_ = nullptr; }
    void Update(float dt) { time_ += dt; }
    // The current pose; the identity pose when nothing plays.
    AnimationPose Pose() const { return current_ ? current_->Sample(time_) : AnimationPose{}; }
    bool Playing() const { return current_ && !current_->FinishedAt(time_); }
    const std::string* Current() const { return current_ ? &current_->name : nullptr; }
    float Time() const { return time_; }

  private:
    const std::map<std::string, AnimationClip>* clips_;
    const AnimationClip* current_ = nullptr;
    float time_ = 0.f;
};

}  // namespace platform
