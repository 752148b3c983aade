// Animation states played by name ("Explosion", "Shake", "Hit", ...). The clips of an object
// come from an animation set file (resources/<clips>.json, {"clips": [...]}); each clip is a
// short keyframe track over scale, rotation, position offset and opacity. The pose is applied
// on top of the object's rest placement every frame, in scaled time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Renderer;

struct AnimationClip;
class AnimationPlayer;
template <class T>
class Fields;

class Animator : public Component {
  public:
    /// Resource path of the animation set, e.g. "Animations/Planet".
    std::string clips;
    /// State to play when the object starts ("" for none).
    std::string playOnStart;
    /// Seconds of the state per second of game time.
    float speed = 1.0f;
    static void Reflect(Fields<Animator>& f);

    Animator();
    ~Animator() override;
    /// Starts the named state from its beginning; an unknown name is ignored (warned once).
    void Play(const std::string& state);
    /// The playing state's name, or "" when none.
    std::string CurrentState() const;
    /// Whether a state is playing and has not reached its end.
    bool IsPlaying() const;
    bool HasState(const std::string& state);

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    bool LoadClips();
    void Apply();
    // Every renderer of the subtree, shown or not, gathered again when the subtree changed
    // shape (this runs every frame for every animated object).
    static void GatherRenderers(Object& o, std::vector<Renderer*>& out);
    std::vector<Renderer*> renderers_;
    std::uint64_t renderersStamp_ = 0;
    std::unique_ptr<AnimationPlayer> player_;
    const std::map<std::string, AnimationClip>* set_ = nullptr;
    bool loaded_ = false;
    std::string loadedFrom_;
    Vec3 restPos_{};
    float restRot_ = 0;
    Vec3 restScale_{1, 1, 1};
    bool haveRest_ = false;
};

}  // namespace platform
