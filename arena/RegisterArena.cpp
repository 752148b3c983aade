/*
 * Registers the arena's component types under their names and sets up their remote calls. Battle
 * and pickup types go first, and the battle registration is reached twice, directly and through
 * the pickups, so it has to tolerate repeats.
 */
#include "arena/RegisterArena.h"

#include "arena/AsteroidManager.h"
#include "arena/BaseAsteroid.h"
#include "arena/CSpawner.h"
#include "arena/RegisterPickups.h"
#include "arena/Shreder.h"
#include "battle/RegisterBattle.h"
#include "platform/core/Registry.h"

namespace arena {

void RegisterArenaComponents(platform::ComponentRegistry& r) {
    RegisterBattleComponents(r);
    RegisterPickupComponents(r);
    r.Add<BaseAsteroid>("BaseAsteroid");
    r.Add<Shreder>("Shreder");
    r.Add<AsteroidManager>("AsteroidManager");
    r.Add<CSpawner>("CSpawner");
    BaseAsteroid::RegisterRpcs();
    AsteroidManager::RegisterRpcs();
}

}  // namespace arena
