/*
 * Turns JSON clip descriptions into keyframe tracks and samples them into poses over time. Parsing
 * does the checking: it rejects unknown fields, wrongly typed values and key times that do not
 * ascend, so sampling can interpolate without checks of its own. A set is a map from clip name to
 * clip. A player points into that map and keeps a running time, which Sample turns into a pose.
 */
#include "platform/gfx/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/JsonRead.h"

namespace platform {

namespace {

// Finds the first key later than t and blends from the key before it. With keys at 0 and 2 holding
// 1 and 3, t = 0.5 gives u = 0.25 and the value 1.5. Before the first key its value holds, so a
// track need not start at 0.
Float2 SampleTrack(const std::vector<Keyframe>& keys, float t, Float2 fallback) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            // The divisor is above zero because ReadTrack accepts strictly ascending times only.
            const float u = (t - a.time) / (b.time - a.time);
            return {a.value.x + (b.value.x - a.value.x) * u, a.value.y + (b.value.y - a.value.y) * u};
        }
    }
    return keys.back().value;
}

// Reads a track: list of [t, value]; value is a number or, where `pair`
// allows, [x, y]. A number for a pair track means (v, v).
std::vector<Keyframe> ReadTrack(const JsonFields& f, const char* key, bool pair) {
    std::vector<Keyframe> keys;
    // A missing track stays empty, which makes SampleTrack return the caller's fallback.
    if (!f.Has(key)) return keys;
    const auto& arr = f.Json().at(key);
    if (!arr.is_array()) f.Fail(key, "expected a list of [time, value]");
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string p = f.FieldPath(key) + "[" + std::to_string(i) + "]";
        const auto& k = arr[i];
        if (!k.is_array() || k.size() != 2 || !k[0].is_number())
            throw DataError(p + ": expected [time, value]");
        Keyframe kf;
        kf.time = k[0].get<float>();
        const auto& v = k[1];
        if (v.is_number()) {
            kf.value = {v.get<float>(), v.get<float>()};
        } else if (pair && v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
            kf.value = {v[0].get<float>(), v[1].get<float>()};
        } else {
            throw DataError(p + (pair ? ": value must be a number or [x, y]" : ": value must be a number"));
        }
        // The finite test comes first because NaN compares false with everything and would slip
        // past both this range test and the order test below.
        if (!std::isfinite(kf.time) || kf.time < 0.f) throw DataError(p + ": time must not be negative");
        // Besides keeping interpolation well defined, this makes the last key the latest one,
        // which ParseClipAt relies on to derive the length.
        if (!keys.empty() && kf.time <= keys.back().time)
            throw DataError(p + ": times must be strictly ascending");
        keys.push_back(kf);
    }
    return keys;
}

// Declared ahead so that ParseAnimationClip can call it before its definition in the second
// unnamed namespace block.
AnimationClip ParseClipAt(const nlohmann::json& json, std::string path);

}  // namespace

AnimationPose AnimationClip::Sample(float t) const {
    if (length > 0.f) {
        if (loop) {
            // fmod keeps the sign of t, hence the correction below: with length 2, t = 5 becomes
            // 1, while t = -0.5 stays -0.5 and is then moved to 1.5.
            t = std::fmod(t, length);
            if (t < 0.f) t += length;
        } else {
            t = std::clamp(t, 0.f, length);
        }
    } else {
        // Without a length there is nothing to wrap or clamp to, so the clip shows its first keys
        // as a still pose.
        t = 0.f;
    }
    AnimationPose pose;
    pose.scale = SampleTrack(scale, t, {1.f, 1.f});
    pose.rotation = SampleTrack(rotation, t, {0.f, 0.f}).x;
    pose.offset = SampleTrack(position, t, {0.f, 0.f});
    pose.opacity = SampleTrack(opacity, t, {1.f, 1.f}).x;
    return pose;
}

AnimationClip ParseAnimationClip(const nlohmann::json& json, std::string_view where) {
    // The trailing colon marks the root path, so FieldPath joins the first field with a space
    // instead of a dot.
    return ParseClipAt(json, std::string(where) + ":");
}

namespace {

AnimationClip ParseClipAt(const nlohmann::json& json, std::string path) {
    const JsonFields f(json, std::move(path));
    static const char* kKeys[] = {"name",     "loop",     "length",  "scale",
                                  "rotation", "position", "opacity", "comment"};
    // A misspelt field fails here instead of silently leaving its default; "comment" is accepted
    // but not read.
    for (const auto& [key, value] : json.items())
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&name = key](const char* k) { return name == k; }))
            f.Fail(key.c_str(), "unknown field");
    AnimationClip c;
    c.name = f.RequiredString("name");
    c.loop = f.Bool("loop", false);
    c.scale = ReadTrack(f, "scale", true);
    c.rotation = ReadTrack(f, "rotation", false);
    c.position = ReadTrack(f, "position", true);
    c.opacity = ReadTrack(f, "opacity", false);
    // The default length is the end of the longest track: scale ending at 0.5 and opacity at 0.8
    // give 0.8. A shorter explicit length cuts playback before the later keys.
    float last = 0.f;
    for (const auto* track : {&c.scale, &c.rotation, &c.position, &c.opacity})
        if (!track->empty()) last = std::max(last, track->back().time);
    c.length = f.Number("length", last);
    if (c.length < 0.f) f.Fail("length", "must not be negative");
    // Sample would hold such a clip at time 0, so it could not loop.
    if (c.loop && c.length <= 0.f) f.Fail("length", "a looping clip needs a length greater than 0");
    return c;
}

}  // namespace

std::map<std::string, AnimationClip> ParseAnimationSet(const nlohmann::json& json, std::string_view where) {
    const JsonFields f(json, std::string(where) + ":");
    if (!f.Has("clips") || !json.at("clips").is_array()) f.Fail("clips", "expected a list of clips");
    std::map<std::string, AnimationClip> out;
    const auto& arr = json.at("clips");
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string path = f.FieldPath("clips") + "[" + std::to_string(i) + "]";
        AnimationClip c = ParseClipAt(arr[i], path);
        if (out.count(c.name)) throw DataError(path + ".name: duplicate clip \"" + c.name + "\"");
        // The cast does not move anything yet, and the map's pair builds its key before its value,
        // so c.name is still intact when it is copied.
        out.emplace(c.name, std::move(c));
    }
    return out;
}

// Playing the current state again restarts it. The stored pointer refers to an element of the set,
// so the set must outlive playback; SetClips alone does not clear it.
bool AnimationPlayer::Play(const std::string& name) {
    if (!clips_) return false;
    auto it = clips_->find(name);
    if (it == clips_->end()) return false;
    current_ = &it->second;
    time_ = 0.f;
    return true;
}

}  // namespace platform
