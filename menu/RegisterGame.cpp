/*
 * Gathers the registration functions of the platform layers and the game subsystems behind one
 * call, so start-up code needs to know only this entry point. A new subsystem's components must be
 * added to the list here.
 */
#include "menu/RegisterGame.h"

#include "arena/RegisterArena.h"
#include "arena/RegisterPickups.h"
#include "arena/SkillAssistants.h"
#include "battle/RegisterBattle.h"
#include "flow/RegisterFlow.h"
#include "menu/RegisterMenu.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/RegisterView.h"
#include "progress/RegisterProgress.h"
#include "progress/RegisterSave.h"

namespace menu {

void RegisterGameComponents() {
    auto& r = platform::ComponentRegistry::Get();
    platform::RegisterCoreComponents(r);
    platform::RegisterViewComponents(r);
    platform::RegisterUiComponents(r);
    RegisterBattleComponents(r);
    arena::RegisterArenaComponents(r);
    arena::RegisterPickupComponents(r);
    // The progress and flow functions take no registry argument, unlike their neighbours.
    progress::RegisterProgressComponents();
    progress::RegisterSaveComponents(r);
    flow::RegisterFlowComponents();
    menu::RegisterMenuComponents(r);
}

void InstallGameServices(platform::Engine& e) { arena::InstallSkillAssistants(e); }

}  // namespace menu
