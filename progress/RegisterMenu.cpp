/*
 * Makes the menu's components and button actions available by name. Components go into the
 * registry the caller passes in, the lobby's own registration is called along the way, and
 * UiActions then receives text keys bound to member functions of those components.
 */
#include "progress/RegisterMenu.h"

#include "flow/LobbyUI.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiActions.h"
#include "progress/PlanetSelectUI.h"
#include "progress/ShieldIdUI.h"
#include "progress/ShieldManager.h"
#include "progress/ShieldManager2.h"
#include "progress/SkillMgrUI.h"
#include "progress/SkillUI.h"
#include "progress/SkinIdUI.h"
#include "progress/SkinsManager.h"

namespace progress {

void RegisterMenuComponents(platform::ComponentRegistry& r) {
    using platform::UiActions;
    r.Add<ShieldManager>("ShieldManager");
    r.Add<ShieldManager2>("ShieldManager2");
    r.Add<ShieldIdUI>("ShieldIdUI");
    r.Add<PlanetSelectUI>("PlanetSelectUI");
    r.Add<SkinsManager>("SkinsManager");
    r.Add<SkinIdUI>("SkinIdUI");
    r.Add<SkillMgrUI>("SkillMgrUI");
    r.Add<SkillUI>("SkillUI");
    flow::RegisterLobbyUI();
    // Each key is plain text in the form Class.Method and is not checked against the function
    // pointer beside it. Renaming a method therefore leaves its key unchanged, and changing a key
    // breaks whatever looks the action up by the old text.
    UiActions::Register<ShieldManager>("ShieldManager.OnUpdateView", &ShieldManager::OnUpdateView);
    UiActions::Register<PlanetSelectUI>("PlanetSelectUI.SlideLeft", &PlanetSelectUI::SlideLeft);
    UiActions::Register<PlanetSelectUI>("PlanetSelectUI.SlideRight", &PlanetSelectUI::SlideRight);
    UiActions::Register<SkinIdUI>("SkinIdUI.ChooseMe", &SkinIdUI::ChooseMe);
    UiActions::Register<SkinsManager>("SkinsManager.HideBuyPopup", &SkinsManager::HideBuyPopup);
    UiActions::Register<SkinsManager>("SkinsManager.Buy", &SkinsManager::Buy);
    UiActions::Register<SkillUI>("SkillUI.Switch", &SkillUI::Switch);
    UiActions::Register<SkillMgrUI>("SkillMgrUI.HideBuyDialog", &SkillMgrUI::HideBuyDialog);
    UiActions::Register<SkillMgrUI>("SkillMgrUI.BuySkill", &SkillMgrUI::BuySkill);
}

}  // namespace progress
