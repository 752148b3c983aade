/*
 * Ties string names to code: component types under one name each, and button actions under a
 * "Type.Method" string bound to a member function. The flow layer is registered first, then the
 * types listed here, then four screens through functions of their own. A renamed class keeps its
 * string until that is changed here too.
 */
#include "menu/RegisterMenu.h"

#include "flow/RegisterFlow.h"
#include "menu/CampaignLevel.h"
#include "menu/LevelEditor.h"
#include "menu/LobbyUI.h"
#include "menu/PlanetSelectUI.h"
#include "menu/SettingsUI.h"
#include "menu/ShieldIdUI.h"
#include "menu/ShieldManager.h"
#include "menu/ShieldManager2.h"
#include "menu/SkillMgrUI.h"
#include "menu/SkillUI.h"
#include "menu/SkinIdUI.h"
#include "menu/SkinsManager.h"
#include "menu/SkyRoom.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiActions.h"

namespace menu {

void RegisterMenuComponents(platform::ComponentRegistry& r) {
    flow::RegisterFlowComponents();
    using platform::UiActions;
    r.Add<ShieldManager>("ShieldManager");
    r.Add<ShieldManager2>("ShieldManager2");
    r.Add<ShieldIdUI>("ShieldIdUI");
    r.Add<PlanetSelectUI>("PlanetSelectUI");
    r.Add<SkinsManager>("SkinsManager");
    r.Add<SkinIdUI>("SkinIdUI");
    r.Add<SkillMgrUI>("SkillMgrUI");
    r.Add<SkillUI>("SkillUI");
    r.Add<CampaignInfo>("CampaignInfo");
    r.Add<CampaignLevel>("CampaignLevel");
    r.Add<CampaignMap>("CampaignMap");
    // These take no registry: RegisterSettingsUI, for one, adds to ComponentRegistry::Get(), so r
    // has to be that same registry for the list to end up in one place.
    menu::RegisterLobbyUI();
    menu::RegisterSettingsUI();
    menu::RegisterSkyRoom();
    RegisterLevelEditor();
    // Adding a type above names only the type; a method that a button calls needs its own entry
    // here.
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

}  // namespace menu
