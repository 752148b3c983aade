/*
 * Registers the arena's components, then the save components, then the catalogue, all in the one
 * shared component registry.
 */
#include "progress/RegisterProgress.h"

#include "arena/RegisterArena.h"
#include "platform/core/Registry.h"
#include "progress/PrefabManager.h"
#include "progress/RegisterSave.h"

namespace progress {

void RegisterProgressComponents() {
    auto& r = platform::ComponentRegistry::Get();
    arena::RegisterArenaComponents(r);
    RegisterSaveComponents(r);
    r.Add<PrefabManager>("PrefabManager");
}

}  // namespace progress
