// A particle effect on an object (bursts, sparks, explosions), simulated in scaled time and
// drawn by the window. The effect definition is a data file (resources/<effect>.json). With
// destroyWhenDone the object removes itself once the effect has finished.
//
// The effect keeps its own clock (scaled time while the object is active); it is set up and
// simulated only when somebody looks at it (System(), Finished()): headless games and effects
// nobody draws cost next to nothing, and an emitter without destroyWhenDone has no per-frame work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ParticleSystem;
struct ParticleEffectDef;
template <class T>
class Fields;

class ParticleEmitter : public Component {
  public:
    std::string effect;  // resource path, e.g. "Effects/WhiteBurst"
    bool playOnAwake = true;
    bool destroyWhenDone = true;
    bool overrideColor = false;  // use startColor instead of the definition's
    Color startColor{};
    float startScale = 1.0f;  // multiplies every particle's size
    // Above every sprite of the arena (their orders stay under 50); floating texts sit above it.
    int sortingOrder = 50;
    static void Reflect(Fields<ParticleEmitter>& f);

    ParticleEmitter();
    ~ParticleEmitter() override;
    /// Sets the start colour (before or after Play).
    void SetStartColor(Color c);
    /// Recolours the effect in c, keeping its white core and its fade (before or after Play).
    void SetHue(Color c);
    /// (Re)starts the effect.
    void Play();
    bool Finished() const;
    /// The effect brought up to date, or null when none plays.
    const ParticleSystem* System() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    double Clock() const;
    void CatchUp() const;

    // Emitting and simulating are catching up with the clock: the system is made and changes
    // in const looks.
    const ParticleEffectDef* def_ = nullptr;  // the playing effect
    std::uint64_t seed_ = 0;
    mutable std::unique_ptr<ParticleSystem> system_;
    double clockBase_ = 0;    // engine time at which the clock read 0
    double frozenClock_ = 0;  // the clock while the object is inactive
    bool frozen_ = false;
    bool hued_ = false;
    bool colorLast_ = false;  // SetStartColor came after SetHue
    Color hue_{};
};

}  // namespace platform
