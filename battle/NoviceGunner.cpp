#include "battle/NoviceGunner.h"

#include <cmath>

#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace battle {

namespace {
float Gaussian() {
    // Box-Muller on the game's own generator, so a seed replays the same taps.
    const float u1 = std::max(1e-6f, platform::Random::Range(0, 1));
    const float u2 = platform::Random::Range(0, 1);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(2.0f * 3.14159265f * u2);
}
}  // namespace

float NoviceGunner::SecondsToTarget(const BattlePlanet& me, const BattlePlanet& target, float stepLength) {
    const platform::Vec3 a = me.object()->Position(), b = target.object()->Position();
    const float toTarget = std::atan2(b.y - a.y, b.x - a.x) * platform::kRad2Deg;
    const float aim = me.object()->Rotation() + me.GunAngle() + 90.0f;
    // The gun turns counter-clockwise, so what is left is the angle ahead of it.
    const float ahead = platform::WrapAngle360(toTarget - aim);
    // For example, 90 degrees ahead at 6 degrees per step of 0.02 s is 300 degrees per second, so
    // 0.3 s. A gun that stands still gives 1e9, far beyond planAhead, and no tap is planned.
    const float degPerSecond = me.gun._rotationSpeed / stepLength;
    return degPerSecond > 0 ? ahead / degPerSecond : 1e9f;
}

void NoviceGunner::Update() {
    auto* me = object()->GetComponent<BattlePlanet>();
    if (!me || engine().timeScale <= 0) return;
    const double now = engine().Time();
    if (pending_) {
        if (now >= pressAt_) {
            pending_ = false;
            lastPress_ = now;
            me->Fire(0);
        }
        return;
    }
    if (!me->_isPlaying || now - lastPress_ < timing.minGap || me->gun._rotationSpeed > timing.patientSpeed)
        return;
    BattlePlanet* target = nullptr;
    for (BattlePlanet* p : MatchContext::LocalPlanets(engine()))
        if (p && p != me) target = p;
    // A campaign level lists no local match: the nearest planet of another player that still
    // plays is the one a new player aims at.
    if (!target) {
        float best = 1e30f;
        const platform::Vec3 at = me->object()->Position();
        for (BattlePlanet* p : engine().FindAll<BattlePlanet>()) {
            if (p == me || p->layer == me->layer || !p->_isPlaying) continue;
            const platform::Vec3 d = p->object()->Position() - at;
            if (const float k = d.x * d.x + d.y * d.y; k < best) {
                best = k;
                target = p;
            }
        }
    }
    if (!target || !target->_isPlaying) return;
    const float t = SecondsToTarget(*me, *target, static_cast<float>(engine().FixedDeltaTime()));
    if (t > timing.planAhead) return;
    pending_ = true;
    pressAt_ = now + t + timing.reactionDelay + timing.timingError * Gaussian();
}

}  // namespace battle
