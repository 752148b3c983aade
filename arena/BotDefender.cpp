/*
 * Moves a small drone between random patrol points and lets it shoot down projectiles that enter
 * its trigger zone. The zone component decides on the peer with authority which projectile counts
 * and hands it to the drone, which turns its gun, has the projectile destroyed and shows the beam.
 * Movement runs only where the drone is owned, while the cooldown clock runs on every peer. Layers
 * and beams arriving from the network are checked before they reach the same methods local play
 * uses.
 */
#include "arena/BotDefender.h"

#include <cmath>

#include "arena/ArenaNet.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/Projectile.h"
#include "battle/Shield.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace arena {

using battle::MatchContext;
using platform::Object;
using platform::Vec2;

// The route is not among these fields: CreateBotDefender fills it from the planet after the drone
// is created.
void BotDefender::Reflect(platform::Fields<BotDefender>& f) {
    f("botCollider", &BotDefender::botCollider);
    f("cooldownTimer", &BotDefender::cooldownTimer);
    f("cooldownTimerLimit", &BotDefender::cooldownTimerLimit);
    f("gunJoint", &BotDefender::gunJoint);
    f("beam", &BotDefender::beam);
    f("_shield", &BotDefender::_shield);
}

void BotDefender::Start() {
    // The drone's own place is the first target, so with an empty route it hovers there instead of
    // heading for the world origin.
    _currentUfoPoint = object()->Position();
    if (auto* b = beam.get()) b->SetActive(false);
    // It patrols where it is owned (its planet's owner online); the other peer's copy follows.
    if (!IsRemoteCopy(object())) StartRoutine(UpdateRoutePoint());
}

platform::Routine BotDefender::UpdateRoutePoint() {
    for (;;) {
        if (!route.empty()) {
            Object* p =
                route[static_cast<std::size_t>(platform::Random::Index(static_cast<int>(route.size())))]
                    .get();
            // A point that no longer exists leaves the previous target in place.
            if (p) _currentUfoPoint = p->Position();
        }
        co_await platform::WaitSeconds{kRouteSeconds};
    }
}

void BotDefender::FixedUpdate() {
    float t = static_cast<float>(engine().RealTime());
    randomShift = {std::sin(t), std::cos(t)};
    float dt = static_cast<float>(engine().FixedDeltaTime());
    // Counted before the remote-copy return, so the cooldown also advances on a peer that does not
    // move the drone.
    cooldownTimer += dt;
    if (IsRemoteCopy(object())) return;  // the owner moves the drone
    Vec2 at = object()->Position().xy();
    Vec2 to = _currentUfoPoint.xy() - at;
    float step = kSpeed * dt;
    float dist = to.Length();
    // Lands exactly on the point when it is within one step, which avoids overshooting. With a
    // 0.02 s tick the step is 0.006, so a point 1.5 away scales the offset by 0.004.
    Vec2 next = dist <= step || dist == 0 ? _currentUfoPoint.xy() : at + to * (step / dist);
    // The shift is a unit vector turning with real time, so the sway is as long as the step itself
    // and the drone keeps circling after it arrives.
    next = next + randomShift * step;
    object()->SetPosition({next.x, next.y, 0});
}

void BotDefender::SetLayer(int lr) {
    // Sets the layer number the zone compares projectiles with, not the zone object's own physics
    // layer.
    if (auto* c = botCollider.get()) c->layer = lr;
}

void BotDefender::SetDroneLayer(int lr) {
    object()->SetLayer(lr);
    if (auto* s = _shield.get()) s->object()->SetLayer(lr);
}

void BotDefender::Fire(Object* target) {
    // Timer and limit both start at 5 by default, so a new drone can shoot at once.
    if (cooldownTimer < cooldownTimerLimit) return;  // the shot passes
    cooldownTimer = 0;
    float angleZ = 0;
    if (Object* g = gunJoint.get(); g && target) {
        // A projectile straight above the gun gives 90 - 90 = 0 degrees, one to its right gives
        // -90 before wrapping.
        Vec2 d = target->Position().xy() - g->Position().xy();
        // The gun's up axis points at the projectile.
        angleZ = platform::WrapAngle360(std::atan2(d.y, d.x) * platform::kRad2Deg - 90.0f);
        g->SetRotation(angleZ);
    }
    const float angleY = 0;
    if (MatchContext::IsLocal(engine())) {
        if (target && !target->IsDestroying())
            if (auto* p = target->GetComponent<battle::Projectile>()) p->DestroySelfWithVFX();
        RShowBeam(angleY, angleZ);
        return;
    }
    if (target && !target->IsDestroying() && target->GetComponent<battle::Projectile>())
        battle::net::ToAll(target, "DestroySelfWithVFX");
    battle::net::ToAll(object(), "RShowBeam", angleY, angleZ);
}

void BotDefender::RegisterRpcs() {
    using platform::net::RegisterRpc;
    // Layers come from the owner because it creates the drone. Beam and shield calls come from the
    // master client, where hits are decided.
    RegisterRpc<BotDefender>("SetLayer", &BotDefender::SetLayerOnline, platform::net::Sender::Owner);
    RegisterRpc<BotDefender>("SetDroneLayer", &BotDefender::SetDroneLayerOnline,
                             platform::net::Sender::Owner);
    RegisterRpc<BotDefender>("RShowBeam", &BotDefender::RShowBeamOnline, platform::net::Sender::Master);
    // The drone's shield is a part of the drone: its hits come on the drone.
    RegisterRpc<BotDefender>("DamageShield", &BotDefender::DamageShieldOnline, platform::net::Sender::Master);
}

namespace {
// Accepts 0 to 31. A call with 32 or -1 is logged and changes nothing.
bool ValidLayer(int lr, const char* method) {
    if (lr >= 0 && lr <= 31) return true;
    platform::LogWarning("network: dropped '" + std::string(method) + "' with layer " + std::to_string(lr) +
                         ": no such layer");
    return false;
}
}  // namespace

void BotDefender::SetLayerOnline(int lr) {
    if (ValidLayer(lr, "SetLayer")) SetLayer(lr);
}

void BotDefender::SetDroneLayerOnline(int lr) {
    if (ValidLayer(lr, "SetDroneLayer")) SetDroneLayer(lr);
}

void BotDefender::DamageShieldOnline() {
    if (battle::Shield* s = _shield.get()) s->DamageShield();
}

void BotDefender::RShowBeamOnline(float angleY, float angleZ) {
    // A NaN or infinite angle would otherwise go straight into the gun's rotation.
    if (!std::isfinite(angleY) || !std::isfinite(angleZ)) {
        platform::LogWarning("network: dropped 'RShowBeam' with an angle that is not a number");
        return;
    }
    RShowBeam(angleY, angleZ);
}

void BotDefender::RShowBeam(float angleY, float angleZ) {
    // Restarts the cooldown on each peer that shows the beam, not just on the one that fired.
    cooldownTimer = 0;
    // A 2D drone turns about z only; angleY stays for the remote call's two floats.
    if (auto* g = gunJoint.get()) g->SetRotation(angleZ);
    // An earlier routine still waiting would switch the new beam off too soon.
    beamRoutine_.Stop();
    beamRoutine_ = StartRoutine(ShowBeam());
}

platform::Routine BotDefender::ShowBeam() {
    if (auto* b = beam.get()) {
        b->SetActive(true);
        if (auto* a = b->GetComponent<platform::AudioSource>()) a->Play();
    }
    co_await platform::WaitSeconds{kBeamSeconds};
    if (auto* b = beam.get()) b->SetActive(false);
}

void BotCollider::Reflect(platform::Fields<BotCollider>& f) {
    f("botDefender", &BotCollider::botDefender);
    f("layer", &BotCollider::layer);
}

void BotCollider::OnTriggerEnter2D(platform::Collider2D& other) {
    if (!MatchContext::HasAuthority(engine())) return;
    Object* o = other.object();
    // Projectiles on the owner planet's layer pass, as does anything that is not a projectile.
    if (!o || o->Layer() == layer || !o->GetComponent<battle::Projectile>()) return;
    if (auto* d = botDefender.get()) d->Fire(o);
}

}  // namespace arena
