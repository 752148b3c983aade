#include "arena/Bonus.h"

#include "arena/ArenaNet.h"
#include "arena/PickupLinks.h"
#include "battle/BattlePlanet.h"
#include "battle/KillReports.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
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
    // The shield-respawn pickup is left by its planet's owner; every other is the master's.
    if (bonusType != BonusType::RespawnShield && RefuseUnlessFromMaster(object(), "pickup")) return;
    collider_ = platform::MakeRef(object()->GetComponent<platform::Collider2D>());
    StartRoutine(DelayedCollider());
    rotationSpeed = static_cast<float>(platform::Random::RangeInclusive(-100, 99));
    float force = DrawLaunchForce();
    // The other peer's copy goes where the owner's stream puts it.
    if (IsRemoteCopy(object())) force = 0;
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
    if (object()->IsDestroying() || collected_) return;
    damaged = true;
    collected_ = true;
    battle::net::ToAll(object(), "DestroyAsteroid", playerId);
    // A respawn-shield pickup's creator may be the other peer: DestroySelf asks it then.
    DestroySelf();
}

void Bonus::SetOnlineOwner(int oId) {
    ownerSet = true;
    ownerId = oId;
    // The creator collects it for both peers, so the show plays once on each.
    if (!IsRemoteCopy(object())) DamageAsteroid(oId);
}

void Bonus::SetLayer(int layer) { battle::net::Run(*this, "AssignLayer", &Bonus::AssignLayer, layer); }

void Bonus::AssignLayer(int layer) {
    if (layer < 0 || layer > 31) {
        platform::LogWarning("network: dropped 'AssignLayer' with layer " + std::to_string(layer) +
                             ": no such layer");
        return;
    }
    object()->SetLayer(layer);
}

void Bonus::DestroySelf() {
    if (MatchContext::IsLocal(engine())) {
        engine().Destroy(object());
    } else if (IsRemoteCopy(object())) {
        // Only the owner removes it: ask it to.
        battle::net::ToAll(object(), "DestroySelf");
    } else {
        RemoveFromMatch(engine(), object());
    }
}

void Bonus::DestroySelfOnline() {
    if (!IsRemoteCopy(object())) RemoveFromMatch(engine(), object());
}

void Bonus::DestroyAsteroidOnline(int playerId) { DestroyAsteroid(playerId); }

void Bonus::DestroyAsteroid(int playerId) {
    if (shown_) return;
    shown_ = true;
    // The text drifts toward the collecting planet; with -1 it stays where it is.
    battle::BattlePlanet* planet = engine().Service<battle::OnlineRoster>().Get(playerId);
    Show(planet ? planet->object() : nullptr, true);
}

void Bonus::RegisterRpcs() {
    using platform::net::RegisterRpc;
    RegisterRpc<Bonus>("SetOnlineOwner", &Bonus::SetOnlineOwner, platform::net::Sender::Master);
    RegisterRpc<Bonus>("DestroyAsteroid", &Bonus::DestroyAsteroidOnline, platform::net::Sender::Master);
    RegisterRpc<Bonus>("DestroySelf", &Bonus::DestroySelfOnline, platform::net::Sender::Master);
    RegisterRpc<Bonus>("AssignLayer", &Bonus::AssignLayer, platform::net::Sender::Master);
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
