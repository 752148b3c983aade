/*
 * Registers pickups, visitors, the drone with its zone, and the absorber under their names, after
 * the battle's own types. The remote calls of the pickup, the drone and the visitors are set up
 * last. A new component needs its own line here.
 */
#include "arena/RegisterPickups.h"

#include "arena/Absorber.h"
#include "arena/Bonus.h"
#include "arena/BotDefender.h"
#include "arena/Visitors.h"
#include "battle/RegisterBattle.h"
#include "platform/core/Registry.h"

namespace arena {

void RegisterPickupComponents(platform::ComponentRegistry& r) {
    RegisterBattleComponents(r);
    r.Add<Bonus>("Bonus");
    r.Add<Tesla>("Tesla");
    r.Add<Sputnik>("Sputnik");
    r.Add<RickMorty>("RickMorty");
    r.Add<Shuttle>("Shuttle");
    r.Add<Astronaut>("Astronaut");
    r.Add<BotDefender>("BotDefender");
    r.Add<BotCollider>("BotCollider");
    r.Add<Absorber>("Absorber");
    r.Add<absHook>("absHook");
    Bonus::RegisterRpcs();
    BotDefender::RegisterRpcs();
    RegisterVisitorRpcs();
}

}  // namespace arena
