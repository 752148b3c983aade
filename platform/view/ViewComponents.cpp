// SpriteRenderer, Animator and ParticleEmitter: their data fields and their per-frame work.
#include <bit>
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/gfx/AnimationClip.h"
#include "platform/gfx/ParticleEffect.h"
#include "platform/view/AmbientMotion.h"
#include "platform/view/Animator.h"
#include "platform/view/ParticleEmitter.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/ViewResources.h"

namespace platform {

// CollectSprites in WorldPainter.cpp reads "sprite" and "size" straight from the JSON under these
// same names, so a rename has to be made there too. The painter's own drawnSize and
// framesSinceResize are left out on purpose of this list.
void SpriteRenderer::Reflect(Fields<SpriteRenderer>& f) {
    f("sprite", &SpriteRenderer::sprite);
    f("size", &SpriteRenderer::size);
    f("flipX", &SpriteRenderer::flipX);
    f("flipY", &SpriteRenderer::flipY);
    f("color", &Renderer::color);
    f("sortingOrder", &Renderer::sortingOrder);
}

// ---------------------------------------------------------------- Animator

namespace {
// Compares bit patterns, not values: a NaN equals the same NaN, so a broken pose is not written
// again every frame, while 0 and -0 count as different and cost one extra write.
bool SameBits(Vec3 a, Vec3 b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}
}  // namespace

void Animator::Reflect(Fields<Animator>& f) {
    f("clips", &Animator::clips);
    f("playOnStart", &Animator::playOnStart);
    f("speed", &Animator::speed);
}

// Constructor and destructor are defined here because the header only forward-declares
// AnimationPlayer, and unique_ptr needs the complete type to delete it.
Animator::Animator() : player_(std::make_unique<AnimationPlayer>()) {}
Animator::~Animator() = default;

// Loads on first use and again whenever clips names another path. A failed load is remembered as
// well: set_ stays null and the path is not tried again until it changes.
bool Animator::LoadClips() {
    if (!loaded_ || loadedFrom_ != clips) {
        loaded_ = true;
        loadedFrom_ = clips;
        set_ = clips.empty() ? nullptr : ViewResources::Get(engine()).Animations(clips);
        player_->SetClips(set_);
    }
    return set_ != nullptr;
}

void Animator::Awake() { LoadClips(); }

// Play takes the rest placement, so placement changes made between Awake and Start still count as
// rest.
void Animator::Start() {
    if (!playOnStart.empty()) Play(playOnStart);
}

// LoadClips comes first because set_ is null when there is no set; the && keeps count from being
// reached then.
bool Animator::HasState(const std::string& state) { return LoadClips() && set_->count(state) > 0; }

void Animator::Play(const std::string& state) {
    if (!LoadClips()) return;
    // Only taken while no state is current. During a state the transform already holds the
    // animated offset, and taking it as rest would add that offset again with each Play.
    if (!player_->Current()) {
        // The rest placement is what the object had before any state played.
        restPos_ = object()->LocalPosition();
        restRot_ = object()->LocalRotation();
        restScale_ = object()->LocalScale();
        haveRest_ = true;
    }
    if (!player_->Play(state)) {
        LogWarningOnce("animation set \"" + clips + "\" has no state \"" + state + "\"");
        return;
    }
    // Shows the first pose at once instead of waiting for the next Update.
    Apply();
}

std::string Animator::CurrentState() const {
    const std::string* s = player_->Current();
    return s ? *s : std::string();
}

bool Animator::IsPlaying() const { return player_->Playing(); }

void Animator::Update() {
    if (!player_->Current()) return;
    player_->Update(static_cast<float>(engine().DeltaTime()) * speed);
    Apply();
}

// Builds the placement from rest plus pose each time, never from the current placement, so nothing
// accumulates: rest x 2 with offset 0.5 gives 2.5 on every frame. Rest z and z scale pass through
// unchanged.
void Animator::Apply() {
    if (!haveRest_) return;
    AnimationPose p = player_->Pose();
    // A pose that leaves the object where it is (most frames of most clips) does not make the
    // subtree work out its world placement again.
    Object& o = *object();
    const Vec3 pos{restPos_.x + p.offset.x, restPos_.y + p.offset.y, restPos_.z};
    const float rot = restRot_ + p.rotation;
    const Vec3 scale{restScale_.x * p.scale.x, restScale_.y * p.scale.y, restScale_.z};
    if (!SameBits(pos, o.LocalPosition())) o.SetLocalPosition(pos);
    if (std::bit_cast<std::uint32_t>(rot) != std::bit_cast<std::uint32_t>(o.LocalRotation()))
        o.SetLocalRotation(rot);
    if (!SameBits(scale, o.LocalScale())) o.SetLocalScale(scale);
    // The cached pointers are raw, so they may be used only while the stamp matches; the list must
    // be rebuilt before the loop below touches it.
    if (renderersStamp_ != o.TreeStamp()) {
        renderers_.clear();
        GatherRenderers(o, renderers_);
        renderersStamp_ = o.TreeStamp();
    }
    // PaintWorld multiplies this into the sprite's alpha, so the sprite's own color stays
    // untouched.
    for (Renderer* r : renderers_) r->animationOpacity = p.opacity;
}

void Animator::GatherRenderers(Object& o, std::vector<Renderer*>& out) {
    for (const auto& c : o.Components())
        if (auto* r = detail::ComponentAs<Renderer>(c.get())) out.push_back(r);
    for (Object* child : o.Children()) GatherRenderers(*child, out);
}

// ---------------------------------------------------------------- ParticleEmitter

void ParticleEmitter::Reflect(Fields<ParticleEmitter>& f) {
    f("effect", &ParticleEmitter::effect);
    f("playOnAwake", &ParticleEmitter::playOnAwake);
    f("destroyWhenDone", &ParticleEmitter::destroyWhenDone);
    f("overrideColor", &ParticleEmitter::overrideColor);
    f("startColor", &ParticleEmitter::startColor);
    f("startScale", &ParticleEmitter::startScale);
    f("sortingOrder", &ParticleEmitter::sortingOrder);
}

ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::Awake() {
    if (playOnAwake) Play();
}

void ParticleEmitter::OnEnable() {
    if (!frozen_) return;
    frozen_ = false;
    // Moves the base so that the clock resumes where it stopped: frozen at 1.5 and enabled at
    // engine time 10, the base becomes 8.5 and the clock reads 1.5 again.
    clockBase_ = engine().Time() - frozenClock_;
}

void ParticleEmitter::OnDisable() {
    // Clock() must be read before frozen_ is set; afterwards it would return the old frozenClock_.
    frozenClock_ = Clock();
    frozen_ = true;
}

double ParticleEmitter::Clock() const { return frozen_ ? frozenClock_ : engine().Time() - clockBase_; }

void ParticleEmitter::CatchUp() const {
    if (!def_) return;
    if (!system_) {
        // The system is made late, so colours set before this point exist only in the fields and
        // are applied here.
        system_ = std::make_unique<ParticleSystem>(*def_, seed_);
        if (overrideColor) system_->SetStartColor({startColor.r, startColor.g, startColor.b, startColor.a});
        if (hued_) system_->SetHue({hue_.r, hue_.g, hue_.b, hue_.a});
        // Recoloured after the hue: the last call wins, as when the effect ran from the start.
        if (colorLast_ && overrideColor)
            system_->SetStartColor({startColor.r, startColor.g, startColor.b, startColor.a});
    }
    // Steps no longer than a slow frame, so that drag and gravity look as they do when drawn.
    system_->AdvanceTo(static_cast<float>(Clock()), 1.f / 30.f);
}

const ParticleSystem* ParticleEmitter::System() const {
    CatchUp();
    return system_.get();
}

// An empty path returns before anything is reset, so an effect already playing goes on. Otherwise
// the old system is dropped, and the next look makes a new one from the new definition and seed.
void ParticleEmitter::Play() {
    if (effect.empty()) return;
    system_.reset();
    def_ = ViewResources::Get(engine()).Particles(effect);
    if (!def_) return;
    // Effects draw from their own seed, so they never change the game's random draws.
    seed_ = object()->Id() * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(engine().FrameCount());
    colorLast_ = false;
    // Started on an inactive object, the effect waits with its clock at 0 until OnEnable.
    frozen_ = !object()->ActiveInHierarchy();
    frozenClock_ = 0;
    clockBase_ = engine().Time();
}

void ParticleEmitter::SetStartColor(Color c) {
    overrideColor = true;
    startColor = c;
    // Remembers the order of the two colour calls for a system that CatchUp has yet to make; an
    // existing system gets the colour directly.
    colorLast_ = true;
    if (system_) system_->SetStartColor({c.r, c.g, c.b, c.a});
}

void ParticleEmitter::SetHue(Color c) {
    hued_ = true;
    hue_ = c;
    colorLast_ = false;
    if (system_) system_->SetHue({c.r, c.g, c.b, c.a});
}

bool ParticleEmitter::Finished() const {
    // No definition, whether never played or failed to load, counts as finished, so Update then
    // removes the object if destroyWhenDone is set.
    if (!def_) return true;
    if (!system_) CatchUp();  // made on first look
    // A burst knows when it ends without being run there.
    const float end = system_->FinishTime();
    // With a known end only the clock is compared: an end of 0.8 at clock 0.5 gives false with no
    // particle moved. A negative end means it can't be told ahead, so the effect has to be
    // simulated up to now.
    if (end >= 0.f) return Clock() >= end;
    CatchUp();
    return system_->Finished();
}

void ParticleEmitter::Update() {
    // Only an emitter that removes its object has anything to do per frame.
    if (!destroyWhenDone) {
        // Drawing does not depend on Update: System() still brings the effect up to date when the
        // painter asks.
        StopCalling(kNoUpdate);
        return;
    }
    if (Finished()) engine().Destroy(object());
}

// The strings are the type names used in data; CollectSprites looks for "SpriteRenderer" in the
// templates.
void RegisterViewComponents(ComponentRegistry& r) {
    r.Add<SpriteRenderer>("SpriteRenderer");
    r.Add<Animator>("Animator");
    r.Add<ParticleEmitter>("ParticleEmitter");
    r.Add<AmbientMotion>("AmbientMotion");
}

}  // namespace platform
