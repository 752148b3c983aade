/*
 * Links caught pickups to the hook that drags them in. The trigger of absHook puts each pickup it
 * accepts into bnsList, and its FixedUpdate pulls everything in that list until the pickup is
 * gone. Absorber itself only holds the shared settings: the layer the hook reads and the
 * projectile whose owner the two setters write.
 */
#include "arena/Absorber.h"

#include <algorithm>

#include "arena/Bonus.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Reflect.h"

namespace arena {

using battle::MatchContext;

void Absorber::Reflect(platform::Fields<Absorber>& f) {
    f("absorbArea", &Absorber::absorbArea);
    f("hookArea", &Absorber::hookArea);
    f("layerToTransit", &Absorber::layerToTransit);
}

void Absorber::OnEnable() {
    if (auto* a = absorbArea.get()) a->object()->SetActive(true);
}

void Absorber::SetOwner(int id) {
    if (auto* a = absorbArea.get()) a->ownerId = id;
}

void Absorber::SetLocalOwner(battle::BattlePlanet* planet) {
    if (auto* a = absorbArea.get()) a->localOwner = platform::MakeRef(planet);
}

void absHook::Reflect(platform::Fields<absHook>& f) { f("_absorber", &absHook::_absorber); }

void absHook::OnTriggerEnter2D(platform::Collider2D& other) {
    Bonus* b = other.object() ? other.object()->GetComponent<Bonus>() : nullptr;
    // Respawn shields are never caught; they drift through the hook untouched.
    if (!b || b->bonusType == Bonus::BonusType::RespawnShield) return;
    bnsList.push_back(platform::MakeRef(b));
    // Every peer lists and pulls the pickup, but only the deciding one changes its layer.
    if (MatchContext::HasAuthority(engine()))
        if (auto* a = _absorber.get()) b->SetLayer(a->layerToTransit);
}

void absHook::FixedUpdate() {
    const float dt = static_cast<float>(engine().FixedDeltaTime());
    const platform::Vec2 hook = object()->Position().xy();
    for (auto& r : bnsList) {
        Bonus* b = r.get();
        if (!b) continue;
        auto* rb = b->object()->GetComponent<platform::Rigidbody2D>();
        // The pull is the same at any distance: with a step of 0.02 s it is 300 * 0.02 = 6. A
        // pickup listed twice gets it twice.
        if (rb) rb->AddForce((hook - b->object()->Position().xy()).Normalized() * (kPull * dt));
    }
    // Entries are dropped after the loop, since erasing inside it would invalidate its iterator.
    bnsList.erase(std::remove_if(bnsList.begin(), bnsList.end(),
                                 [](const platform::Ref<Bonus>& r) { return !r.get(); }),
                  bnsList.end());
}

}  // namespace arena
