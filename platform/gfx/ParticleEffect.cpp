/*
 * Reads a particle effect's settings from JSON and runs the simulation they describe.
 * ParseParticleEffect enforces ranges that the simulation relies on, such as a lifetime above 0,
 * because ColorOf and ScaleOf divide by it. With an emitDuration of 0 the constructor emits the
 * whole burst; otherwise Update emits whatever share is due by its clock. The clock, the emitted
 * count and the latest death time are what Finished and FinishTime judge by.
 */
#include "platform/gfx/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Math.h"
#include "platform/gfx/JsonRead.h"
#include "platform/gfx/SplitMix.h"

namespace platform {

namespace {

// A number or a [min, max] pair.
void ReadRange(const JsonFields& f, const char* key, float& lo, float& hi) {
    // An absent key leaves the defaults already held in lo and hi.
    if (!f.Has(key)) return;
    const auto& v = f.Json().at(key);
    if (v.is_number()) {
        lo = hi = v.get<float>();
    } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        lo = v[0].get<float>();
        hi = v[1].get<float>();
        if (hi < lo) f.Fail(key, "max must not be below min");
    } else {
        f.Fail(key, "expected a number or [min, max]");
    }
}

}  // namespace

ParticleEffectDef ParseParticleEffect(const nlohmann::json& json, std::string_view where) {
    const JsonFields f(json, std::string(where) + ":");
    static const char* kKeys[] = {"name",       "count",    "emitDuration", "lifetime",   "speed",
                                  "direction",  "spread",   "spin",         "startColor", "endColor",
                                  "startScale", "endScale", "fade",         "gravity",    "drag",
                                  "duration",   "shape",    "size",         "comment"};
    // A misspelt key is refused instead of being silently ignored. A new setting has to be listed
    // in kKeys as well, or files that use it fail here.
    for (const auto& [key, value] : json.items())
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&name = key](const char* k) { return name == k; }))
            f.Fail(key.c_str(), "unknown field");
    ParticleEffectDef d;
    d.name = f.String("name", "");
    d.count = f.Integer("count", d.count);
    if (d.count < 0 || d.count > 10000) f.Fail("count", "must be between 0 and 10000");
    d.emitDuration = f.NumberIn("emitDuration", 0.f, 0.f, 60.f);
    ReadRange(f, "lifetime", d.lifetimeMin, d.lifetimeMax);
    // ReadRange refuses a maximum below the minimum, so testing the minimum covers the whole
    // range.
    if (d.lifetimeMin <= 0.f) f.Fail("lifetime", "must be greater than 0");
    ReadRange(f, "speed", d.speedMin, d.speedMax);
    ReadRange(f, "spin", d.spinMin, d.spinMax);
    d.direction = f.Number("direction", d.direction);
    d.spread = f.NumberIn("spread", d.spread, 0.f, 360.f);
    d.startColor = f.Colour("startColor", d.startColor);
    // The fallback is the start colour just read, so this must come after it. A file that gives
    // only startColor thus has equal ends, which SetStartColor treats as one colour throughout.
    d.endColor = f.Colour("endColor", d.startColor);
    d.startScale = f.Number("startScale", d.startScale);
    d.endScale = f.Number("endScale", d.endScale);
    d.fade = f.Bool("fade", d.fade);
    d.gravity = f.Number("gravity", d.gravity);
    d.drag = f.NumberIn("drag", d.drag, 0.f, 100.f);
    d.duration = f.NumberIn("duration", d.duration, 0.f, 600.f);
    d.shape = f.String("shape", d.shape);
    d.size = f.Number("size", d.size);
    if (d.size <= 0.f) f.Fail("size", "must be greater than 0");
    return d;
}

ParticleSystem::ParticleSystem(const ParticleEffectDef& def, std::function<float()> random)
    : def_(def), random_(std::move(random)), startColor_(def.startColor), endColor_(def.endColor) {
    particles_.reserve(static_cast<size_t>(def_.count));
    // Emit uses the random source, the clock and the particle list, which are all initialised by
    // the time the constructor's body runs.
    if (def_.emitDuration <= 0.f) Emit(def_.count);
}

ParticleSystem::ParticleSystem(const ParticleEffectDef& def, uint64_t seed)
    : def_(def), rng_(seed), startColor_(def.startColor), endColor_(def.endColor) {
    particles_.reserve(static_cast<size_t>(def_.count));
    if (def_.emitDuration <= 0.f) Emit(def_.count);
}

float ParticleSystem::Random() { return random_ ? random_() : rng_.Unit(); }

void ParticleSystem::SetStartColor(Rgba color) {
    const Rgba& s = def_.startColor;
    const Rgba& e = def_.endColor;
    // An effect that keeps one colour keeps the new one; otherwise the end
    // colour stays as designed.
    if (s.r == e.r && s.g == e.g && s.b == e.b && s.a == e.a) endColor_ = color;
    startColor_ = color;
}

void ParticleSystem::SetHue(Rgba hue) {
    auto shade = [&hue](const Rgba& c) {
        // The smallest channel counts as the white part and the rest takes the hue: (1, 0.5, 0.5)
        // in pure blue gives (0.5, 0.5, 1). Working from def_ keeps repeated calls from adding up.
        const float white = std::clamp(std::min({c.r, c.g, c.b}), 0.f, 1.f);
        auto mix = [white](float h) { return white + (1.f - white) * h; };
        return Rgba{mix(hue.r), mix(hue.g), mix(hue.b), c.a};
    };
    startColor_ = shade(def_.startColor);
    endColor_ = shade(def_.endColor);
}

void ParticleSystem::Emit(int n) {
    for (int i = 0; i < n; ++i) {
        Particle p;
        // Each particle takes five random numbers in a fixed order: angle, speed, lifetime,
        // rotation, spin. Reordering them changes what a seed produces. With direction 90 and
        // spread 60 the angle falls between 60 and 120 degrees.
        const float a = (def_.direction + (Random() - 0.5f) * def_.spread) * kPi / 180.f;
        const float speed = def_.speedMin + (def_.speedMax - def_.speedMin) * Random();
        p.velocity = {std::cos(a) * speed, std::sin(a) * speed};
        p.lifetime = def_.lifetimeMin + (def_.lifetimeMax - def_.lifetimeMin) * Random();
        p.rotation = Random() * 360.f;
        p.spin = def_.spinMin + (def_.spinMax - def_.spinMin) * Random();
        lastDeath_ = std::max(lastDeath_, time_ + p.lifetime);
        particles_.push_back(p);
    }
    emitted_ += n;
}

void ParticleSystem::Update(float dt) {
    if (dt <= 0.f) return;
    time_ += dt;
    // Clamped at 0 so that strong drag with a long step stops a particle and never reverses it:
    // drag 100 and dt 0.05 would give -4.
    const float damp = std::max(0.f, 1.f - def_.drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= def_.gravity * dt;
        p.velocity = p.velocity * damp;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Survivors are moved down over the dead in place, which keeps their order.
    size_t keep = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        if (particles_[i].age >= particles_[i].lifetime) continue;
        particles_[keep] = particles_[i];
        ++keep;
    }
    particles_.resize(keep);
    if (def_.emitDuration > 0.f && emitted_ < def_.count) {
        // Emission follows the total time, not dt, so uneven steps don't lose particles: with
        // count 20 over 2 seconds, 5 are due at 0.5. The small addend keeps rounding from holding
        // one back. Running after the movement loop, it leaves new particles at the origin with
        // age 0.
        const float share = std::min(1.f, time_ / def_.emitDuration);
        const int due = static_cast<int>(std::floor(share * static_cast<float>(def_.count) + 1e-4f));
        if (due > emitted_) Emit(due - emitted_);
    }
}

void ParticleSystem::AdvanceTo(float t, float maxStep) {
    while (time_ < t) {
        if (emitted_ >= def_.count && particles_.empty()) {
            time_ = t;
            return;
        }
        // The last step is cut short to land on t. maxStep must be above 0, because Update ignores
        // other steps and the clock would stand still.
        Update(std::min(maxStep, t - time_));
    }
}

float ParticleSystem::FinishTime() const {
    // Lifetimes of particles not yet emitted are still undrawn, so only a fixed duration can give
    // the answer here.
    if (emitted_ < def_.count) return def_.duration > 0.f ? def_.duration : -1.f;
    const float dead = particles_.empty() ? time_ : lastDeath_;
    return def_.duration > 0.f ? std::min(def_.duration, dead) : dead;
}

bool ParticleSystem::Finished() const {
    if (def_.duration > 0.f && time_ >= def_.duration) return true;
    return emitted_ >= def_.count && particles_.empty();
}

Rgba ParticleSystem::ColorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    Rgba c = Lerp(startColor_, endColor_, t);
    // The fade comes on top of the blend between the two alphas: a quarter through its life, a
    // particle keeps 0.75 of the blended alpha.
    if (def_.fade) c.a *= 1.f - t;
    return c;
}

float ParticleSystem::ScaleOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    return def_.startScale + (def_.endScale - def_.startScale) * t;
}

}  // namespace platform
