/*
 * Adds PrefabManager to the shared component registry, under the same name as its class.
 */
#include "progress/RegisterProgress.h"

#include "platform/core/Registry.h"
#include "progress/PrefabManager.h"

namespace progress {

void RegisterProgressComponents() {
    auto& r = platform::ComponentRegistry::Get();
    r.Add<PrefabManager>("PrefabManager");
}

}  // namespace progress
