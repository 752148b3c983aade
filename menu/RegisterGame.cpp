/*
 * Forwards start-up: component registration goes to the registry from ComponentRegistry::Get(),
 * service installation to the engine passed in.
 */
#include "menu/RegisterGame.h"

#include "arena/SkillAssistants.h"
#include "menu/RegisterMenu.h"
#include "platform/core/Registry.h"

namespace menu {

void RegisterGameComponents() { menu::RegisterMenuComponents(platform::ComponentRegistry::Get()); }

void InstallGameServices(platform::Engine& e) { arena::InstallSkillAssistants(e); }

}  // namespace menu
