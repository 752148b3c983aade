#include "arena/Bonus.h"

#include "arena/PickupLinks.h"
#include "battle/BattlePlanet.h"
#include "battle/KillReports.h"
#include "battle/MatchContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace arena {

using battle::MatchContext;
using platform::Object;

void Bonus::Reflect(platform::Fields<Bonus>& f) {
    f("bonusType", &Bonus::bonusType);
    f("isBotTarget", &Bonus::isBotTarget);
    f("audioSource", &Bonus::audioSource);
    f("bonusClr", &Bonus::bonusClr);
    f("bonusText", &Bonus::bonusText);
    f("bonusSFX", &Bonus::bonusSFX);
    f("setNormalAsteroidSpeed", &Bonus::setNormalAsteroidSpeed);
}

float Bonus::DrawLaunchForce() const {
    // Drawn in this order whatever the kind, so a spawner's pickup uses up the same draws.
    float force = platform::Random::Range(2, 10);
    if (bonusType == BonusType::RespawnShield) force = 0;  // stays where the shield broke
    if (bonusType == BonusType::YellowCrystal)
        force = static_cast<float>(platform::Random::RangeInclusive(15, 24));
    if (setNormalAsteroidSpeed) force = static_cast<float>(platform::Random::RangeInclusive(80, 119));
    return force;
}

void Bonus::Start() {
    collider_ = platform::MakeRef(object()->GetComponent<platform::Collider2D>());
    StartRoutine(DelayedCollider());
    rotationSpeed = static_cast<float>(platform::Random::RangeInclusive(-100, 99));
    float force = DrawLaunchForce();
    if (auto* rb = object()->GetComponent<platform::Rigidbody2D>(); rb && force != 0)
        rb->AddForce(object()->Right() * -force);
    if (ownerSet && MatchContext::IsLocal(engine()))
        DamageAsteroid(localOwner ? localOwner->object() : static_cast<Object*>(nullptr));
}

platform::Routine Bonus::DelayedCollider() {
    if (auto* c = collider_.get()) c->SetEnabled(false);
    co_await platform::WaitSeconds{kColliderDelay};
    if (auto* c = collider_.get()) c->SetEnabled(true);
}

void Bonus::Update() {
    // Only the look spins: the flight direction was fixed by the launch.
    object()->SetRotation(rotationSpeed * static_cast<float>(engine().Time()));
}

void Bonus::DamageAsteroid(Object* tr) {
    if (object()->IsDestroying()) return;
    damaged = true;
    if (MatchContext::IsTraining(engine()))
        engine().Service<battle::KillReports>().Report(battle::Kill::Bonus);
    DestroyAsteroid(tr);
    engine().Destroy(object());
}

void Bonus::DamageAsteroid(int playerId) {
    if (object()->IsDestroying()) return;
    damaged = true;
    // online: "DestroyAsteroid" with playerId goes to all peers; this peer is one of them.
    DestroyAsteroid(playerId);
    if (bonusType == BonusType::RespawnShield) {
        // Its creator may be the other peer, and only the owner can remove it.
        DestroySelf();
    } else {
        // online: network-destroyed where owned locally.
        engine().Destroy(object());
    }
}

void Bonus::SetOnlineOwner(int oId) {
    ownerSet = true;
    ownerId = oId;
    DamageAsteroid(oId);
}

void Bonus::SetLayer(int layer) {
    AssignLayer(layer);
    // online: "AssignLayer" with layer to all peers.
}

void Bonus::AssignLayer(int layer) { object()->SetLayer(layer); }

void Bonus::DestroySelf() {
    // online: network-destroyed where owned locally.
    engine().Destroy(object());
}

void Bonus::DestroyAsteroid(int playerId) {
    // online: the text drifts toward the planet of playerId (the online match's player table).
    Show(nullptr, true);
}

void Bonus::DestroyAsteroid(Object* player) { Show(player, MatchContext::IsLocal(engine())); }

void Bonus::Show(Object* player, bool withText) {
    platform::AudioSource* a = audioSource.get();
    if (a)
        a->PlayOneShot(bonusSFX);
    else
        platform::Sound::Play(engine(), bonusSFX);
    if (withText) engine().Service<PickupLinks>().MakeBonusText(player, object(), bonusText, bonusClr);
    if (a && a->object() != object()) {
        // The sound's object outlives the pickup so the clip plays to its end.
        a->object()->SetParent(nullptr);
        engine().Destroy(a->object(), kSoundOutlives);
    }
    MatchContext::MakeSparks(engine(), object()->Position(), bonusClr);
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), bonusClr, kBurstSize);
}

}  // namespace arena
