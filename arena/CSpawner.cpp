/*
 * Creates a randomly picked template at the spawner's place, then again after each pause.
 * StartSpawner decides whether this device should spawn and has CheckData filter the settings
 * before the Spawn loop begins; the loop then relies on a positive pause and on the filtered list.
 */
#include "arena/CSpawner.h"

#include <algorithm>

#include "arena/ArenaLinks.h"
#include "arena/ArenaNet.h"
#include "arena/BaseAsteroid.h"
#include "arena/SpawnedPickup.h"
#include "battle/MatchContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Template.h"

namespace arena {

using battle::MatchContext;
using platform::Object;

void CSpawner::Reflect(platform::Fields<CSpawner>& f) {
    f("prefabs", &CSpawner::prefabs);
    f("pause", &CSpawner::pause);
    f("setNormalAsteroidSpeed", &CSpawner::setNormalAsteroidSpeed);
    f("ufoAttackPlayer", &CSpawner::ufoAttackPlayer);
}

// The first call does the work and later calls return the stored verdict, so faults are logged
// once. One broken template does not stop the spawner; an empty list or a bad pause does.
bool CSpawner::CheckData() {
    if (checked_) return usable_;
    checked_ = true;
    const std::string where = SceneFile(engine()) + ": " + object()->name + ": CSpawner.";
    TemplateCheck check(engine());
    auto missing = [&](const std::string& p) { return check.Broken(p); };
    // Logged before the erase below, so each index still matches the configured list: a broken
    // second entry of three is reported as prefabs[1].
    for (std::size_t i = 0; i < prefabs.size(); ++i)
        if (missing(prefabs[i]))
            platform::LogError(where + "prefabs[" + std::to_string(i) + "]: " + check.Fault(prefabs[i]) +
                               "; it is left out");
    prefabs.erase(std::remove_if(prefabs.begin(), prefabs.end(), missing), prefabs.end());
    if (prefabs.empty()) {
        platform::LogError(where + "prefabs: no template to create; this spawner stays idle");
        usable_ = false;
    }
    // Written as a negation so that a NaN pause is refused too.
    if (!(pause > 0)) {
        platform::LogError(where + "pause: must be greater than 0; this spawner stays idle");
        usable_ = false;
    }
    return usable_;
}

void CSpawner::StartSpawner() {
    if (MatchContext::IsTraining(engine())) {
        if (CheckData()) StartRoutine(Spawn());
    } else if (!MatchContext::IsLocal(engine()) && MatchContext::IsMasterClient(engine())) {
        // The same emitter, creating for both peers (NetworkSpawn).
        if (CheckData()) StartRoutine(Spawn());
    }
    // Other local play, and the other online peer: the spawner stays idle.
}

Object* CSpawner::SpawnOne() {
    if (prefabs.empty()) return nullptr;
    const std::string& path = engine().random().Pick(prefabs);
    Object* o = CreateForMatch(engine(), path, object()->Position(), object()->Rotation() - 90);
    if (!o) return nullptr;
    // Set right after creation because a pickup reads this flag in its Start, when it draws its
    // launch force.
    if (setNormalAsteroidSpeed)
        if (auto* pickup = o->GetComponent<ISpawnedPickup>()) pickup->SetNormalAsteroidSpeed();
    if (ufoAttackPlayer)
        if (auto* a = o->GetComponent<BaseAsteroid>()) a->UfoAttacksPlayer();
    return o;
}

// The first object comes at once, and a failed creation just waits for the next turn.
platform::Routine CSpawner::Spawn() {
    for (;;) {
        SpawnOne();
        co_await platform::WaitSeconds{pause};
    }
}

}  // namespace arena
