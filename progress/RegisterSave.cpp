/*
 * Adds the save and statistics managers, by name, to the registry passed in by the caller.
 */
#include "progress/RegisterSave.h"

#include "platform/core/Registry.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

namespace progress {

void RegisterSaveComponents(platform::ComponentRegistry& r) {
    r.Add<SaveManager>("SaveManager");
    r.Add<StatManager>("StatManager");
}

}  // namespace progress
