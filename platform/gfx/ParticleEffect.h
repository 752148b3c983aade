#pragma once
// Particle effects as data (bursts, sparks, explosions) and their
// simulation. Pure logic: positions are in the effect's own frame (world
// units, y up); whoever owns the effect places and draws it.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/SplitMix.h"

namespace platform {

struct ParticleEffectDef {
    std::string name;
    int count = 20;            // particles emitted in total
    float emitDuration = 0.f;  // 0: all at once; else spread evenly over this many seconds
    float lifetimeMin = 0.5f;  // seconds each particle lives
    float lifetimeMax = 1.f;
    float speedMin = 1.f;  // world units per second
    float speedMax = 3.f;
    float direction = 0.f;  // degrees counter-clockwise from +x, centre of the spread
    float spread = 360.f;   // full width of the emission cone, degrees
    float spinMin = 0.f;    // degrees per second
    float spinMax = 0.f;
    Rgba startColor;
    Rgba endColor;  // colour at the end of a particle's life (alpha times fade)
    float startScale = 1.f;
    float endScale = 0.f;
    bool fade = true;      // opacity goes to 0 over each particle's life
    float gravity = 0.f;   // world units per second squared, pulling towards -y
    float drag = 0.f;      // fraction of velocity lost per second
    float duration = 1.f;  // the effect is finished after this many seconds (0: when all particles died)
    std::string shape = "particle";  // shape drawn for each particle
    float size = 0.2f;               // world size of a particle at scale 1
};

// Parses an effect; throws DataError naming the field.
ParticleEffectDef ParseParticleEffect(const nlohmann::json& json, std::string_view where);

struct Particle {
    Float2 position;
    Float2 velocity;
    float age = 0.f;
    float lifetime = 1.f;
    float rotation = 0.f;  // degrees
    float spin = 0.f;      // degrees per second
};

class ParticleSystem {
  public:
    // Uniform numbers in [0, 1) come from `random`, e.g. the match's seeded
    // generator, so that a seed reproduces an effect.
    ParticleSystem(const ParticleEffectDef& def, std::function<float()> random);
    // Uses a SplitMix generator seeded with `seed`.
    ParticleSystem(const ParticleEffectDef& def, uint64_t seed);

    // Overrides the definition's start colour (and its end colour when the
    // definition uses one colour throughout), e.g. a burst tinted per use.
    void SetStartColor(Rgba color);
    // Recolours both ends of the definition in `hue`, keeping how white and how opaque each
    // end was: a white-hot core stays white, the coloured fade takes the hue.
    void SetHue(Rgba hue);
    // Advances by dt seconds: emits, moves, ages and removes dead particles.
    void Update(float dt);
    // Advances to the effect time t in steps of at most maxStep seconds; an effect with
    // nothing left to emit or show only moves its clock.
    void AdvanceTo(float t, float maxStep);
    // The effect time at which it will be finished, when that is known without running it
    // (everything emitted already); a negative number otherwise.
    float FinishTime() const;
    // No more particles will be emitted and every one has died, or the
    // effect's duration has passed.
    bool Finished() const;
    float Time() const { return time_; }

    const std::vector<Particle>& Particles() const { return particles_; }
    Rgba ColorOf(const Particle& p) const;
    float ScaleOf(const Particle& p) const;  // multiply by def.size for world size
    const ParticleEffectDef& Def() const { return def_; }

  private:
    void Emit(int n);

    float Random();

    ParticleEffectDef def_;
    std::function<float()> random_;  // empty: rng_ draws
    SplitMix rng_{0};
    Rgba startColor_;
    Rgba endColor_;
    std::vector<Particle> particles_;
    float time_ = 0.f;
    float lastDeath_ = 0.f;  // when the longest-lived particle emitted so far dies
    int emitted_ = 0;
};

}  // namespace platform
